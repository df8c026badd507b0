#pragma once

#include "lookup/Source.h"

#include <QByteArrayView>
#include <QString>

// A source described in a file: UTF-8 text, one "key = value" a line, "#" comments and blank
// lines allowed. The file's name without ".conf" is the source's name. Keys: url (with
// {domain}), answer (page or json), good (FIELD:VALUE), records, domain, number, holder,
// holder_kind, approved (field paths of a json answer), delay (milliseconds) and jobs.
namespace SourceFile {

// Source files are a few lines; a larger file is not one.
inline constexpr qsizetype kMostBytes = 64 * 1024;

// A source, or why the file gives none: one Chinese line naming the file and, where it can,
// the line.
struct Read
{
    Source source;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Reads the file at path.
Read read(const QString &path);
// Reads the text of a source file; path names it in messages and becomes the origin.
Read parse(QByteArrayView text, const QString &path);

// The source's name for a file: its name without ".conf".
QString nameOf(const QString &path);

} // namespace SourceFile
