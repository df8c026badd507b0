#pragma once

#include "lookup/Source.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Where sources are found by name. A name is looked for as NAME.conf in each folder in turn:
// the user's ($XDG_CONFIG_HOME/beian-batch/sources, else ~/.config/...), the system's
// (/etc/beian-batch/sources), then the examples installed with the program
// (share/beian-batch/sources, found relative to the program). "page" is the built-in lookup
// site; a value with a "/" in it or ending in ".conf" names a file directly.
namespace SourceCatalog {

struct Folder
{
    QString path;
    QStringView label; // where it is, for the listing: SourceTexts::userFolder, ...
};

// The folders in the order they are searched.
QList<Folder> standardFolders(const QProcessEnvironment &environment, const QString &programDir);

// The names to use: those given on the command line, else the comma-separated names of
// BEIAN_SOURCES; none at all means the built-in page where a lookup host is set.
inline constexpr char kEnvironmentVariable[] = "BEIAN_SOURCES";
QStringList namesToUse(const QStringList &given, const QProcessEnvironment &environment);

struct Resolved
{
    QList<Source> sources;
    QString error; // in Chinese; the sources are empty then

    bool ok() const { return error.isEmpty(); }
};

// The sources the names stand for, in their order, or the first name that cannot be used and
// why. lookupHost is the built-in page's host; "page" without it is an error.
Resolved resolveSources(const QStringList &names, const QString &lookupHost,
                        const QList<Folder> &folders);

// One source the listing shows.
struct Listed
{
    QString name;
    QString origin;      // the file's path, or Source::kBuiltIn
    QStringView label;   // where it comes from
    QString note;        // what is wrong with it or why it is not used; empty when it can be used
    bool hidden = false; // a source of the same name comes first
};

// Every source the folders hold, the built-in one first, then folder by folder in search order
// and by name.
QList<Listed> listSources(const QString &lookupHost, const QList<Folder> &folders);
// The same, as the lines --sources prints.
QString listingText(const QString &lookupHost, const QList<Folder> &folders);

} // namespace SourceCatalog
