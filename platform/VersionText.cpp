#include "platform/VersionText.h"

using namespace Qt::StringLiterals;

QString versionText(int major, int minor, int revision)
{
    return u"V%1.%2.%3"_s.arg(major).arg(minor).arg(revision);
}

QString GetVersionText()
{
    return versionText(BEIAN_VERSION_MAJOR, BEIAN_VERSION_MINOR, BEIAN_VERSION_PATCH);
}
