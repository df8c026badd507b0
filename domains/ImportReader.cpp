#include "domains/ImportReader.h"

#include "platform/AnsiText.h"

QStringList importLines(QStringView text)
{
    QStringList lines;
    lines.reserve(text.count(u'\r') + 1);
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != u'\r')
            continue;
        lines.append(text.sliced(start, i - start).toString());
        if (i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.sliced(start).toString());
    return lines;
}

ImportFile readImportFile(const QString &path)
{
    AnsiText::FileBytes file = AnsiText::readWholeFile(path);
    if (!file.ok())
        return {{}, file.error};
    const QString text = AnsiText::decode(file.bytes);
    file.bytes = QByteArray();
    return {importLines(text), {}};
}
