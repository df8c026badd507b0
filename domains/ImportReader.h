#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The lines of an import file, in UTF-8. A line ends at CR LF or at a lone CR; a lone LF is
// part of the line. A line end at the very end closes the last line and starts no new one.
// Everything else (blanks, tabs, a byte-order mark, "----") stays in the line as it is.
// The lines are views into utf8: a million lines cost no million strings.
QList<QByteArrayView> importLines(QByteArrayView utf8);

// The rows an import file gives, or a Chinese sentence saying why the file could not be read.
// The file is read whole before anything is returned, so a failed read never yields half a list.
// The lines point into utf8, so the value moves but is never copied.
struct ImportFile
{
    QByteArray utf8;
    QList<QByteArrayView> lines;
    QString error;

    ImportFile() = default;
    ImportFile(ImportFile &&) noexcept = default;
    ImportFile &operator=(ImportFile &&) noexcept = default;
    ImportFile(const ImportFile &) = delete;
    ImportFile &operator=(const ImportFile &) = delete;

    bool ok() const { return error.isEmpty(); }
};

ImportFile readImportFile(const QString &path);
