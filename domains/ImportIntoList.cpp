#include "domains/ImportIntoList.h"

#include "domains/ImportReader.h"
#include "platform/AnsiText.h"
#include "platform/FileTexts.h"

#include <new>

QString importInto(DomainListModel &list, const QString &path, qsizetype maxRows)
{
    using namespace FileTexts;
    try {
        const ImportFile file = readImportFile(path);
        if (!file.ok())
            return file.error;
        if (file.lines.size() > maxRows - list.count())
            return AnsiText::readError(path, kTooManyLines);
        // Now that the lines are known, the rows' share is known too.
        const qint64 budget = importMemoryBudget();
        if (budget >= 0 && list.bytesToAppend(file.lines.size(), file.utf8.size()) > budget)
            return AnsiText::readError(path, kTooLargeForMemory);
        if (!list.appendUtf8Rows(file.lines))
            return AnsiText::readError(path, kTooManyLines);
        return {};
    } catch (const std::bad_alloc &) {
        // Whatever the import had taken is given back as the stack unwinds.
        return AnsiText::readError(path, kTooLargeForMemory);
    }
}
