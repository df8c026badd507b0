#include "domains/ImportReader.h"

#include "platform/AnsiText.h"
#include "platform/FileAccess.h"
#include "platform/SystemMemory.h"

#include <QStringDecoder>

#include <algorithm>

// CR and LF are never part of a longer UTF-8 sequence, so the bytes can be split as they are.
ImportLines::ImportLines(QByteArrayView utf8) : m_text(utf8)
{
    if (utf8.isEmpty())
        return;
    // Every CR ends one line, and every LF that does not follow a CR; text after the last line
    // end is one more line.
    char before = 0;
    for (char c : utf8) {
        if (c == '\r' || (c == '\n' && before != '\r'))
            ++m_count;
        before = c;
    }
    if (before != '\r' && before != '\n')
        ++m_count;
}

void ImportLines::const_iterator::findLineEnd()
{
    const char *at = m_start;
    while (at != m_end && *at != '\r' && *at != '\n')
        ++at;
    m_lineEnd = at;
}

ImportLines::const_iterator &ImportLines::const_iterator::operator++()
{
    m_start = m_lineEnd;
    if (m_start != m_end) {
        const char lineEnd = *m_start++;
        if (lineEnd == '\r' && m_start != m_end && *m_start == '\n')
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

ImportFile readImportFile(const QString &path, TextEncoding encoding)
{
    ImportFile result;
    const qint64 budget = importMemoryBudget();
    FileAccess::FileBytes file =
        FileAccess::readWholeFile(path, budget < 0 ? -1 : budget / kImportBytesPerFileByte);
    if (!file.ok()) {
        result.error = file.error;
        return result;
    }
    return decodeImportFile(std::move(file.bytes), encoding);
}

bool holdsUtf8Characters(QByteArrayView bytes)
{
    const bool beyondAscii =
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    return beyondAscii && bytes.isValidUtf8();
}

namespace {

QByteArray reencoded(QStringDecoder::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(bytes);
    return text.toUtf8();
}

QByteArray utf8Of(QByteArray bytes, TextEncoding encoding)
{
    // A byte-order mark says what the file is, and is no part of its text.
    const QByteArrayView view(bytes);
    if (encoding != TextEncoding::Gbk && view.startsWith("\xef\xbb\xbf"))
        return reencoded(QStringDecoder::Utf8, view.sliced(3));
    if (encoding == TextEncoding::Auto && view.startsWith("\xff\xfe"))
        return reencoded(QStringDecoder::Utf16LE, view.sliced(2));
    if (encoding == TextEncoding::Auto && view.startsWith("\xfe\xff"))
        return reencoded(QStringDecoder::Utf16BE, view.sliced(2));
    // Valid UTF-8 is taken as it is; a file said to be UTF-8 that is not has its broken
    // characters replaced, one by one.
    if (encoding == TextEncoding::Auto && holdsUtf8Characters(view))
        return bytes;
    if (encoding == TextEncoding::Utf8)
        return reencoded(QStringDecoder::Utf8, view);
    return AnsiText::decodeToUtf8(bytes);
}

} // namespace

ImportFile decodeImportFile(QByteArray bytes, TextEncoding encoding)
{
    ImportFile result;
    result.utf8 = utf8Of(std::move(bytes), encoding);
    bytes = QByteArray();
    result.lines = ImportLines(result.utf8);
    return result;
}
