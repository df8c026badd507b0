#include "domains/ImportReader.h"

#include "platform/AnsiText.h"

#include <cstring>

QList<QByteArrayView> importLines(QByteArrayView utf8)
{
    // CR is never part of a longer UTF-8 sequence, so the bytes can be split as they are.
    const char *const end = utf8.data() + utf8.size();
    QList<QByteArrayView> lines;
    const char *start = utf8.data();
    while (start != end) {
        const auto *cr = static_cast<const char *>(std::memchr(start, '\r', end - start));
        if (!cr) {
            lines.append(QByteArrayView(start, end));
            break;
        }
        lines.append(QByteArrayView(start, cr));
        start = cr + 1;
        if (start != end && *start == '\n')
            ++start;
    }
    return lines;
}

ImportFile readImportFile(const QString &path)
{
    ImportFile result;
    AnsiText::FileBytes file = AnsiText::readWholeFile(path);
    if (!file.ok()) {
        result.error = file.error;
        return result;
    }
    result.utf8 = AnsiText::decodeToUtf8(file.bytes);
    file.bytes = QByteArray();
    result.lines = importLines(result.utf8);
    return result;
}
