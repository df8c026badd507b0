#pragma once

#include "platform/Addresses.h"

#include <QString>

// What the window says in its message line when an address it needs is not set, or when the
// forum cannot be shown.
namespace AddressNotices {

using namespace Qt::StringLiterals;

inline QString noUpdateServer()
{
    return u"未设置更新服务器，不检测更新.."_s;
}

inline QString noLookupSite()
{
    return u"未设置备案查询网站，请用"_s + Addresses::waysToSet(Addresses::Which::LookupHost) +
           u" 指定，或用 --source 指定来源.."_s;
}

inline QString noForum()
{
    return u"未设置官方论坛的地址，可用"_s + Addresses::waysToSet(Addresses::Which::ForumUrl) +
           u" 指定.."_s;
}

// No program to open a web page with was found.
inline QString noBrowser(const QString &url)
{
    return u"无法启动浏览器打开官方论坛，请手动访问 "_s + url + u" .."_s;
}

// The opener was started but reported that it could not open the page.
inline QString browserFailed(const QString &url)
{
    return u"浏览器未能打开官方论坛，请手动访问 "_s + url + u" .."_s;
}

} // namespace AddressNotices
