#pragma once

#include "platform/Program.h"

#include <QString>
#include <QStringView>

// Reading the maker's version file ("/version/main.txt"), whose entry looks like duda:V1.1|
namespace VersionFile {

// The version this program is, as the version file names it: "V", major, ".", minor of the
// project's version. Compared as text, exactly.
inline constexpr QStringView kThisVersion =
    u"V" BEIAN_NUMBER_TEXT(BEIAN_VERSION_MAJOR) "." BEIAN_NUMBER_TEXT(BEIAN_VERSION_MINOR);
inline constexpr QStringView kKey = u"duda:";

// The text after the first key, up to the next key or the end, cut before the first "|".
// Empty when the key or the "|" is missing.
QString versionValue(QStringView body);

struct Verdict
{
    enum Kind {
        Current, // the file names this version
        Newer,   // the file names any other version, a lower or an empty one included
        Failed,  // no version file came back: an empty answer, or one without the key
    };
    Kind kind;
    QString version;
};

Verdict judge(QStringView body);

} // namespace VersionFile
