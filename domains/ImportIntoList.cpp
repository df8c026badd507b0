#include "domains/ImportIntoList.h"

#include "domains/ImportReader.h"
#include "platform/FileAccess.h"
#include "platform/FileTexts.h"

#include <new>

QString appendImport(DomainListModel &list, const ImportFile &file,
                     const std::function<QString(QStringView reason)> &sayWhy, qsizetype maxRows)
{
    using namespace FileTexts;
    if (file.lines.size() > maxRows - list.count())
        return sayWhy(kTooManyLines);
    // Now that the lines are known, the rows' share is known too.
    const qint64 budget = importMemoryBudget();
    if (budget >= 0 && list.bytesToAppend(file.lines.size(), file.utf8.size()) > budget)
        return sayWhy(kTooLargeForMemory);
    if (!list.appendUtf8Rows(file.lines))
        return sayWhy(kTooManyLines);
    return {};
}

QString importInto(DomainListModel &list, const QString &path, qsizetype maxRows)
{
    const auto sayWhy = [&path](QStringView reason) {
        return FileAccess::readError(path, reason);
    };
    try {
        const ImportFile file = readImportFile(path);
        if (!file.ok())
            return file.error;
        return appendImport(list, file, sayWhy, maxRows);
    } catch (const std::bad_alloc &) {
        // Whatever the import had taken is given back as the stack unwinds.
        return sayWhy(FileTexts::kTooLargeForMemory);
    }
}
