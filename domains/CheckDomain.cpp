/*
 * Accepts text holding any listed fragment as a substring, so "income.xyz" passes on "com".
 */
#include "domains/CheckDomain.h"

namespace {
constexpr QStringView kFragments[] = {u"com", u"cn", u"org", u"info", u"hk", u"me", u"net", u"cc"};
}

bool CheckDomain(QStringView text)
{
    for (QStringView fragment : kFragments) {
        if (text.contains(fragment, Qt::CaseSensitive))
            return true;
    }
    // Empty text and text with no fragment, such as "example.de", end here.
    return false;
}
