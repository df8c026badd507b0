/*
 * Makes a verdict's two column texts and gives the enumerations their stable names and Chinese
 * texts. The tables are indexed by the enumerations' values, so each entry must stand at the
 * position of its value. A verdict without a page gets empty texts, which leaves the row as it is.
 */
#include "lookup/Verdict.h"

#include "lookup/LookupTexts.h"

using namespace Qt::StringLiterals;

namespace {

struct ReasonEntry
{
    NoPageReason reason;
    QStringView name;
    QStringView text;
};

// In the order of the enumeration.
constexpr ReasonEntry kReasons[] = {
    {NoPageReason::TimedOut, u"timeout", u"超时"},
    {NoPageReason::Refused, u"refused", u"连接被拒绝"},
    {NoPageReason::NameNotResolved, u"name-not-resolved", u"无法解析主机名"},
    {NoPageReason::ConnectionCut, u"connection-cut", u"连接中断"},
    {NoPageReason::TooLarge, u"too-large", u"页面过大"},
    {NoPageReason::TooManyRedirects, u"too-many-redirects", u"重定向过多"},
    {NoPageReason::HttpStatus, u"http-status", u"HTTP"},
    {NoPageReason::EmptyAnswer, u"empty-answer", u"空白应答"},
    {NoPageReason::BadAddress, u"bad-address", u"地址无效"},
    {NoPageReason::Other, u"other", u"其他网络错误"},
};

// Indexed by Verdict::Kind, in the order of that enumeration.
constexpr QStringView kKindNames[] = {u"registered", u"unregistered", u"deleted", u"unknown",
                                      u"no-page"};

} // namespace

QString Verdict::bei() const
{
    // Registered shows the number exactly as the page gave it; the other kinds with a page show a
    // fixed text.
    switch (kind) {
    case Kind::Registered:
        return number;
    case Kind::Unregistered:
        return LookupTexts::unregistered.toString();
    case Kind::Deleted:
        return LookupTexts::deleted.toString();
    case Kind::Unknown:
        return LookupTexts::unknown.toString();
    case Kind::NoPage:
        break;
    }
    return {};
}

QString Verdict::zt() const
{
    // Registered, Unregistered and Deleted all mark the row done; only Unknown marks it failed.
    switch (kind) {
    case Kind::Registered:
    case Kind::Unregistered:
    case Kind::Deleted:
        return LookupTexts::done.toString();
    case Kind::Unknown:
        return LookupTexts::failed.toString();
    case Kind::NoPage:
        break;
    }
    return {};
}

QStringView kindName(Verdict::Kind kind)
{
    // The kind's value is the index into kKindNames.
    return kKindNames[static_cast<int>(kind)];
}

QStringView reasonName(NoPageReason reason)
{
    return kReasons[static_cast<int>(reason)].name;
}

QString reasonText(NoPageReason reason, int httpStatus)
{
    // An HTTP status gets its number: 503 gives "HTTP 503".
    if (reason == NoPageReason::HttpStatus)
        return u"HTTP "_s + QString::number(httpStatus);
    return kReasons[static_cast<int>(reason)].text.toString();
}
