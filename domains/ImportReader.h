#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The lines of an import file. A line ends at CR LF or at a lone CR; a lone LF is part of the
// line. A line end at the very end closes the last line and starts no new one. Everything else
// (blanks, tabs, a byte-order mark, "----") stays in the line as it is.
QStringList importLines(QStringView text);

// The rows an import file gives, or a Chinese sentence saying why the file could not be read.
// The file is read whole before anything is returned, so a failed read never yields half a list.
struct ImportFile
{
    QStringList lines;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

ImportFile readImportFile(const QString &path);
