/*
 * Builds the plain "major.minor.revision" string and its "V"-prefixed form; for 1, 2 and 3 they
 * are "1.2.3" and "V1.2.3". The current ones take the BEIAN_VERSION_* numbers the build defines.
 */
#include "platform/VersionText.h"

using namespace Qt::StringLiterals;

QString versionNumber(int major, int minor, int revision)
{
    return u"%1.%2.%3"_s.arg(major).arg(minor).arg(revision);
}

QString versionText(int major, int minor, int revision)
{
    return u'V' + versionNumber(major, minor, revision);
}

QString currentVersionNumber()
{
    return versionNumber(BEIAN_VERSION_MAJOR, BEIAN_VERSION_MINOR, BEIAN_VERSION_PATCH);
}

QString GetVersionText()
{
    return versionText(BEIAN_VERSION_MAJOR, BEIAN_VERSION_MINOR, BEIAN_VERSION_PATCH);
}
