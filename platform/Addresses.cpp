#include "platform/Addresses.h"

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

struct Address
{
    const char *variable;
    QStringView fallback;
};

constexpr Address kLookupHost{"BEIAN_LOOKUP_HOST", u"beian-lookup.example"};
constexpr Address kUpdateHost{"BEIAN_UPDATE_HOST", u"update.korvane.example"};
constexpr Address kForumUrl{"BEIAN_FORUM_URL", u"http://bbs.korvane.example/"};

QString resolve(const Address &address)
{
    const QString value = qEnvironmentVariable(address.variable).trimmed();
    return value.isEmpty() ? address.fallback.toString() : value;
}

} // namespace

namespace Addresses {

QString lookupHost()
{
    return resolve(kLookupHost);
}

QString updateHost()
{
    return resolve(kUpdateHost);
}

QString forumUrl()
{
    return resolve(kForumUrl);
}

} // namespace Addresses
