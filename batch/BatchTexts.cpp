#include "batch/BatchTexts.h"

#include "lookup/BatchRun.h"

using namespace Qt::StringLiterals;

namespace BatchTexts {

QString cannotRead(QStringView what, const QString &reason)
{
    return u"无法读取"_s % what % u"："_s % reason % u".."_s;
}

QString cannotWrite(QStringView what, const QString &reason)
{
    return u"无法写入"_s % what % u"："_s % reason % u".."_s;
}

QString duration(double seconds)
{
    const qint64 whole = qint64(seconds + 0.5);
    if (whole < 60)
        return QString::number(whole) % u"秒"_s;
    if (whole < 3600)
        return QString::number(whole / 60) % u"分"_s % QString::number(whole % 60) % u"秒"_s;
    return QString::number(whole / 3600) % u"小时"_s % QString::number(whole % 3600 / 60) % u"分"_s;
}

QString progress(int done, int total, double rowsPerSecond, double secondsLeft, int withoutPage)
{
    QString line = u"进度 "_s % QString::number(done) % u"/"_s % QString::number(total) %
                   u"，每秒 "_s % QString::number(rowsPerSecond, 'f', 1) % u" 个"_s;
    if (secondsLeft >= 0)
        line += u"，预计剩余 "_s % duration(secondsLeft);
    return line % u"，未取得页面 "_s % QString::number(withoutPage);
}

QString summary(const BatchRun &run, int rows, double seconds)
{
    using Kind = Verdict::Kind;
    const BatchRun::Counts &counts = run.counts();
    // A row never asked, or cut off while it was asked, has no page either.
    const int unasked = rows - run.rowsStarted();
    const int cutOff = run.rowsStarted() - run.rowsDone();
    QString line = u"共 "_s % QString::number(rows) % u" 个域名：已备案 "_s %
                   QString::number(counts.of(Kind::Registered)) % u"，未备案 "_s %
                   QString::number(counts.of(Kind::Unregistered)) % u"，备案已被删除 "_s %
                   QString::number(counts.of(Kind::Deleted)) % u"，未知 "_s %
                   QString::number(counts.of(Kind::Unknown)) % u"，未取得页面 "_s %
                   QString::number(counts.of(Kind::NoPage) + cutOff + unasked);
    if (unasked > 0)
        line += u"（其中未查询 "_s % QString::number(unasked) % u"）"_s;
    return line % u"，用时 "_s % QString::number(seconds, 'f', 1) % u" 秒"_s;
}

} // namespace BatchTexts
