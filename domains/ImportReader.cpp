#include "domains/ImportReader.h"

#include "platform/AnsiText.h"
#include "platform/SystemMemory.h"

#include <algorithm>
#include <cstring>

// CR is never part of a longer UTF-8 sequence, so the bytes can be split as they are.
ImportLines::ImportLines(QByteArrayView utf8) : m_text(utf8)
{
    if (utf8.isEmpty())
        return;
    // Every CR ends one line (the LF of a CR LF is not counted); text after the last line end
    // is one more line.
    m_count = std::count(utf8.begin(), utf8.end(), '\r');
    if (utf8.back() != '\r' && !utf8.endsWith("\r\n"))
        ++m_count;
}

void ImportLines::const_iterator::findLineEnd()
{
    // Also the end of an empty text, whose pointers may be null: memchr must not see those.
    if (m_start == m_end) {
        m_lineEnd = m_end;
        return;
    }
    const auto *cr = static_cast<const char *>(std::memchr(m_start, '\r', m_end - m_start));
    m_lineEnd = cr ? cr : m_end;
}

ImportLines::const_iterator &ImportLines::const_iterator::operator++()
{
    m_start = m_lineEnd;
    if (m_start != m_end) {
        ++m_start; // the CR
        if (m_start != m_end && *m_start == '\n')
            ++m_start;
    }
    findLineEnd();
    return *this;
}

QList<QByteArrayView> importLines(QByteArrayView utf8)
{
    return ImportLines(utf8).toList();
}

qint64 importMemoryBudget()
{
    const qint64 available = SystemMemory::available();
    return available < 0 ? -1 : available - available / 8;
}

ImportFile readImportFile(const QString &path)
{
    ImportFile result;
    const qint64 budget = importMemoryBudget();
    AnsiText::FileBytes file =
        AnsiText::readWholeFile(path, budget < 0 ? -1 : budget / kImportBytesPerFileByte);
    if (!file.ok()) {
        result.error = file.error;
        return result;
    }
    return decodeImportFile(std::move(file.bytes));
}

ImportFile decodeImportFile(QByteArray bytes)
{
    ImportFile result;
    result.utf8 = AnsiText::decodeToUtf8(bytes);
    bytes = QByteArray();
    result.lines = ImportLines(result.utf8);
    return result;
}
