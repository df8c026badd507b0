/*
 * Finds sources by name, turns a list of names into sources, and lists every source for --sources.
 * standardFolders gives the search order that resolveSources and listSources both follow, so a
 * user's file hides a file of the same name in /etc or among the installed examples.
 * resolveSources stops at the first name that fails and hands back only its error. Errors and
 * notes are Chinese texts from SourceTexts.
 */
#include "lookup/SourceCatalog.h"

#include "lookup/SourceFile.h"
#include "lookup/SourceTexts.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kSuffix = u".conf";

// "sources/x" or "x.conf" is read as a path; a bare "x" is searched for in the folders.
bool namesAFile(const QString &value)
{
    return value.contains(u'/') || value.endsWith(kSuffix);
}

// Joins the folders in native form with the Chinese enumeration comma, for the message about a
// source that was not found.
QString placesText(const QList<SourceCatalog::Folder> &folders)
{
    QStringList places;
    for (const SourceCatalog::Folder &folder : folders)
        places << QDir::toNativeSeparators(folder.path);
    return places.join(u"、"_s);
}

} // namespace

namespace SourceCatalog {

QList<Folder> standardFolders(const QProcessEnvironment &environment, const QString &programDir)
{
    // As the XDG base directory rules say: an unset or relative $XDG_CONFIG_HOME is ~/.config.
    QString config = environment.value(u"XDG_CONFIG_HOME"_s);
    // HOME from the given environment is used first, QDir::homePath only when the environment
    // lacks it.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = environment.value(u"HOME"_s, QDir::homePath()) + u"/.config"_s;
    // The data folder as seen from the folder of the executable, e.g. "../share/beian-batch".
    const QString installed = QDir::cleanPath(
        programDir + u'/' + QStringLiteral(BEIAN_DATA_DIR_FROM_PROGRAM) + u"/sources"_s);
    // Searched in this order: user, system, then installed; the first folder holding the name
    // wins.
    return {
        {config + u"/beian-batch/sources"_s, SourceTexts::userFolder},
        {u"/etc/beian-batch/sources"_s, SourceTexts::systemFolder},
        {installed, SourceTexts::installedFolder},
    };
}

QStringList namesToUse(const QStringList &given, const QProcessEnvironment &environment)
{
    // Names given on the command line replace the environment's names entirely, even when only one
    // is given.
    if (!given.isEmpty())
        return given;
    QStringList names;
    // Each name is trimmed and empty ones are dropped: " a, ,b " gives ["a", "b"]; an unset
    // variable gives no names.
    for (const QString &name :
         environment.value(QString::fromLatin1(kEnvironmentVariable)).split(u',')) {
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    }
    return names;
}

Resolved resolveSources(const QStringList &names, const QString &lookupHost,
                        const QList<Folder> &folders)
{
    Resolved resolved;
    // Clearing the list keeps Resolved's rule that an error comes with no sources; the copy it
    // returns ends the loop.
    const auto fail = [&resolved](const QString &error) {
        resolved.sources.clear();
        resolved.error = error;
        return resolved;
    };
    for (const QString &name : names) {
        Source source;
        // Only the exact name "page" is the built-in site; it never reaches the folder search.
        if (name == Source::kPageName) {
            if (lookupHost.isEmpty())
                return fail(SourceTexts::pageNeedsHost.toString());
            source = Source::builtInPage(lookupHost);
        } else if (namesAFile(name)) {
            const SourceFile::Read read = SourceFile::read(name);
            if (!read.ok())
                return fail(read.error);
            source = read.source;
        } else {
            // A name is a file's name in a folder, never a way out of it.
            if (name.isEmpty() || name.startsWith(u'.'))
                return fail(SourceTexts::badSourceName.toString());
            QString path;
            for (const Folder &folder : folders) {
                // "icp" takes the user folder's icp.conf before /etc's; a directory named icp.conf
                // is passed over.
                const QString candidate = folder.path + u'/' + name + kSuffix;
                if (QFileInfo(candidate).isFile()) {
                    path = candidate;
                    break;
                }
            }
            if (path.isEmpty())
                return fail(SourceTexts::unknownSource(name, placesText(folders)));
            const SourceFile::Read read = SourceFile::read(path);
            if (!read.ok())
                return fail(read.error);
            source = read.source;
        }
        // Asking one source twice for each domain is never what was meant.
        for (const Source &earlier : std::as_const(resolved.sources)) {
            if (earlier.name == source.name)
                return fail(SourceTexts::repeatedSource + source.name);
        }
        // Sources keep the order of the names.
        resolved.sources.append(source);
    }
    return resolved;
}

QList<Listed> listSources(const QString &lookupHost, const QList<Folder> &folders)
{
    QList<Listed> listed;
    // The built-in page is always listed first; with a host its origin is the full address
    // pattern, without one it is the built-in text and carries a note.
    Listed page;
    page.name = Source::kPageName.toString();
    page.origin =
        lookupHost.isEmpty() ? Source::kBuiltIn.toString() : Source::builtInPage(lookupHost).url;
    page.label = SourceTexts::builtIn;
    if (lookupHost.isEmpty())
        page.note = SourceTexts::builtInWithoutHost.toString();
    listed.append(page);

    // Starting with "page" makes a page.conf in any folder show as hidden.
    QStringList seen{page.name};
    for (const Folder &folder : folders) {
        const QDir dir(folder.path);
        // Only readable regular files ending in ".conf", sorted by name; a folder that does not
        // exist gives none.
        const QStringList files =
            dir.entryList({u"*"_s + kSuffix}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &file : files) {
            Listed entry;
            entry.origin = dir.filePath(file);
            entry.name = SourceFile::nameOf(entry.origin);
            entry.label = folder.label;
            // Skips names that resolveSources would refuse, e.g. ".conf" itself, whose name is
            // empty.
            if (entry.name.isEmpty() || entry.name.startsWith(u'.'))
                continue;
            // Hidden files are never read, so their own faults are not reported.
            entry.hidden = seen.contains(entry.name);
            if (entry.hidden) {
                entry.note = SourceTexts::hiddenBy.toString();
            } else {
                seen << entry.name;
                // A file's read error becomes its note; an empty note means it can be used.
                const SourceFile::Read read = SourceFile::read(entry.origin);
                entry.note = read.error;
            }
            listed.append(entry);
        }
    }
    return listed;
}

QString listingText(const QString &lookupHost, const QList<Folder> &folders)
{
    // Each entry prints as "  NAME  [LABEL] PATH", and its note, if any, on the next line indented
    // six spaces.
    QString text = SourceTexts::listingHeader + u'\n';
    for (const Listed &entry : listSources(lookupHost, folders)) {
        text += u"  "_s + entry.name + u"  ["_s + entry.label + u']';
        // The built-in page without a host shows no origin; with a host it shows the address.
        if (entry.origin != Source::kBuiltIn)
            text += u' ' + QDir::toNativeSeparators(entry.origin);
        text += u'\n';
        if (!entry.note.isEmpty())
            text += u"      "_s + entry.note + u'\n';
    }
    text += SourceTexts::foldersHeader + u'\n';
    for (const Folder &folder : folders) {
        text += u"  ["_s + folder.label + u"] "_s + QDir::toNativeSeparators(folder.path);
        // Folders that do not exist are still listed, marked as missing.
        if (!QFileInfo(folder.path).isDir())
            text += SourceTexts::folderMissing;
        text += u'\n';
    }
    return text;
}

} // namespace SourceCatalog
