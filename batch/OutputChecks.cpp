/*
 * Opens the output for appending to see whether it can be written, then removes the file if the
 * attempt itself made it.
 */
#include "batch/OutputChecks.h"

#include "batch/BatchTexts.h"
#include "platform/AnsiText.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString checkOutput(const QString &path)
{
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    QString reason;
    const bool opened = AnsiText::openRegularFile(file, QIODevice::Append, reason);
    file.close();
    // Only a file that was absent before and is present now is removed.
    if (!existed && QFileInfo::exists(path))
        QFile::remove(path);
    if (opened)
        return {};
    const QString what = u"文件“"_s % AnsiText::displayPath(path) % u"”"_s;
    return BatchTexts::cannotWrite(what, reason);
}
