#pragma once

#include <QString>
#include <QStringView>

// The texts the registration lookup writes into the list and the status bar.
namespace LookupTexts {

// Status column.
inline constexpr QStringView querying = u"查询中";
inline constexpr QStringView done = u"查询完毕";
inline constexpr QStringView failed = u"查询错误";

// Registration-number column, when it holds a verdict instead of a number.
inline constexpr QStringView unregistered = u"未备案";
inline constexpr QStringView deleted = u"备案已被删除";
inline constexpr QStringView unknown = u"未知";

// Captions of the batch button.
inline constexpr QStringView batchIdleCaption = u"批量查询";
inline constexpr QStringView batchRunningCaption = u"停止查询";
inline constexpr QStringView batchStoppingCaption = u"开始查询";

// Status-bar messages.
inline constexpr QStringView nothingToQuery = u"请先添加或导入域名..";
inline constexpr QStringView batchStopped = u"停止查询..";
inline constexpr QStringView batchComplete = u"查询完毕..";
inline constexpr QStringView chooseDomain = u"请选择要查询的域名..";

// "开始查询,当前共有" N "个域名需查询.." (with an ASCII comma).
inline QString batchStarted(int rowCount)
{
    return u"开始查询,当前共有" % QString::number(rowCount) % u"个域名需查询..";
}

// "共有" N "个域名，正在查询第" i "个.." (with a full-width comma).
inline QString batchQuerying(int rowCount, int position)
{
    return u"共有" % QString::number(rowCount) % u"个域名，正在查询第" % QString::number(position) %
           u"个..";
}

} // namespace LookupTexts
