/*
 * Builds the Chinese messages of the batch mode: failures to read or write, the missing lookup
 * site, the progress line, the notice on a stop signal, the command that continues a run, warnings
 * about GBK lines and cut-off records, and the closing summary. Each function only joins strings
 * with % from the values it is given. duration is the shared formatter for times, and whichLines
 * for the line lists in warnings. summary takes its counts from the RunWriter and the BatchRows
 * after the run.
 */
#include "batch/BatchTexts.h"

#include "batch/BatchRows.h"
#include "batch/RunWriter.h"
#include "lookup/BatchRun.h"
#include "platform/Addresses.h"
#include "platform/FileAccess.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace BatchTexts {

QString noLookupHost()
{
    // The ways to set the site come from Addresses::waysToSet rather than being written here, so
    // the message follows whatever that function lists.
    return u"没有设置备案查询网站，无法查询。请用"_s %
           Addresses::waysToSet(Addresses::Which::LookupHost) % u" 指定.."_s;
}

QString cannotRead(QStringView what, const QString &reason)
{
    // what names the place (such as standardInput or the text from fileNamed), and reason says why
    // it failed.
    return u"无法读取"_s % what % u"："_s % reason % u".."_s;
}

QString cannotWrite(QStringView what, const QString &reason)
{
    return u"无法写入"_s % what % u"："_s % reason % u".."_s;
}

QString duration(double seconds)
{
    // Rounds to the nearest second before choosing the unit: 59.6 becomes 60, which reads 1分0秒,
    // not 59秒.
    const qint64 whole = qint64(seconds + 0.5);
    if (whole < 60)
        return QString::number(whole) % u"秒"_s;
    if (whole < 3600)
        return QString::number(whole / 60) % u"分"_s % QString::number(whole % 60) % u"秒"_s;
    // From an hour on the seconds are dropped: 7385 gives 7385 / 3600 = 2 hours and 7385 % 3600 /
    // 60 = 185 / 60 = 3 minutes, so 2小时3分.
    return QString::number(whole / 3600) % u"小时"_s % QString::number(whole % 3600 / 60) % u"分"_s;
}

QString progress(int done, int total, double rowsPerSecond, double secondsLeft, int withoutPage,
                 const BatchRun::Pacing &pacing)
{
    QString line = u"进度 "_s % QString::number(done) % u"/"_s % QString::number(total) %
                   u"，每秒 "_s % QString::number(rowsPerSecond, 'f', 1) % u" 个"_s;
    // A negative secondsLeft means there is no estimate yet, and the remaining time is left out.
    if (secondsLeft >= 0)
        line += u"，预计剩余 "_s % duration(secondsLeft);
    line += u"，未取得页面 "_s % QString::number(withoutPage);
    // The pacing part appears only while the site has slowed the run; spacingMs is shown in
    // seconds with one decimal, so 2500 reads 2.5.
    if (pacing.slowedBySite) {
        line += u"；网站要求放慢，请求间隔 "_s %
                QString::number(pacing.spacingMs / 1000.0, 'f', 1) % u" 秒"_s;
        // The wait is named only while one is pending.
        if (pacing.waitMs > 0)
            line += u"，"_s % duration(pacing.waitMs / 1000.0) % u"后继续"_s;
    }
    return line;
}

QString stoppingSoon()
{
    // kStopGraceSeconds goes into the text, so the message always states the same grace period the
    // run uses.
    return u"收到终止信号：不再开始新的查询，进行中的查询最多再等 "_s %
           QString::number(kStopGraceSeconds) %
           u" 秒，未完成的行记为未查询，可用 --resume 接着查询.."_s;
}

namespace {

// An argument as a POSIX shell reads it back.
QString quotedForShell(const QString &argument)
{
    // Characters a POSIX shell gives no meaning to; an argument made only of these is passed bare.
    static const QString plain = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                 u"-_./:=@%+,"_s;
    // An empty argument must still be quoted, or the shell would drop it.
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        quote = quote || !plain.contains(c);
    if (!quote)
        return argument;
    QString quoted = argument;
    // Nothing can be escaped inside single quotes, so each quote closes the quoted part, adds an
    // escaped quote and reopens it: it's becomes 'it'\''s'.
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u"'"_s % quoted % u"'"_s;
}

} // namespace

QString continueWith(const QStringList &arguments)
{
    QStringList command;
    bool resume = false;
    // --append is dropped and --resume is added once unless it is already there: --resume skips
    // the rows the output already answers, while --append would add a second list after the first.
    for (const QString &argument : arguments) {
        if (argument == u"--append")
            continue;
        resume = resume || argument == u"--resume";
        command.append(quotedForShell(argument));
    }
    if (!resume)
        command.append(u"--resume"_s);
    // Each argument is quoted on its own, so the line can be pasted back into a shell.
    return u"接着查询其余的行：\n  "_s % command.join(u' ');
}

QString waitingFor(const QString &domain, int attempt, double seconds)
{
    return u"；"_s % domain % u" 已等待 "_s % duration(seconds) % u"（第 "_s %
           QString::number(attempt) % u" 次）"_s;
}

namespace {

// "第 3、7 行", or "第 3、7、9、12、15 行等 40 处": a few line numbers say where, the count how
// many.
template<typename Number> QString whichLines(const QList<Number> &lines, qsizetype count)
{
    // At most kShown numbers are listed, and count rather than lines.size() decides whether 等 N 处
    // follows: five numbers shown out of 40 give 第 a、b、c、d、e 行等 40 处.
    constexpr qsizetype kShown = 5;
    QStringList shown;
    for (qsizetype i = 0; i < std::min(kShown, lines.size()); ++i)
        shown.append(QString::number(lines[i]));
    QString where = u"第 "_s % shown.join(u"、"_s) % u" 行"_s;
    if (count > kShown)
        where += u"等 "_s % QString::number(count) % u" 处"_s;
    return where;
}

} // namespace

QString linesInCodePage(const QString &input, const QList<qsizetype> &lines, qsizetype count)
{
    // lines may hold only the first few line numbers; count is how many there were in all.
    return u"注意：“"_s % input % u"”大多是 UTF-8 文本，但"_s % whichLines(lines, count) %
           u"不是，已按 GBK 读取.."_s;
}

QString damagedRecords(const QString &path, const QList<int> &lines)
{
    // Every damaged line is in the list here, so its size is the count.
    const QString where = whichLines(lines, lines.size());
    return u"注意：文件“"_s % FileAccess::displayPath(path) % u"”的"_s % where %
           u"是被截断的记录，已跳过，这些行的域名将重新查询，结束时文件会被整理"_s;
}

QString summary(const RunWriter &writer, const BatchRows &rows, double seconds)
{
    using Kind = Answer::Kind;
    // The five main verdicts are always shown, even at zero; invalid and not-asked rows appear
    // only when there are some.
    QString line = u"共 "_s % QString::number(rows.count()) % u" 个域名：已备案 "_s %
                   QString::number(writer.count(Kind::Registered)) % u"，未备案 "_s %
                   QString::number(writer.count(Kind::Unregistered)) % u"，备案已被删除 "_s %
                   QString::number(writer.count(Kind::Deleted)) % u"，未知 "_s %
                   QString::number(writer.count(Kind::Unknown)) % u"，未取得页面 "_s %
                   QString::number(writer.count(Kind::NoPage));
    if (!writer.noPageReasons().empty()) {
        QStringList reasons;
        // Each no-page reason is shown with the number of rows it hit, in brackets after the
        // no-page count.
        for (const auto &[text, count] : writer.noPageReasons())
            reasons.append(text % u" "_s % QString::number(count));
        line += u"（"_s % reasons.join(u"，"_s) % u"）"_s;
    }
    if (const int invalid = writer.count(Kind::Invalid))
        line += u"，无效 "_s % QString::number(invalid);
    if (const int notAsked = writer.count(Kind::NotAsked))
        line += u"，未查询 "_s % QString::number(notAsked);
    if (const int lost = writer.rowsNotWritten())
        line += u"；"_s % QString::number(lost) % u" 个域名的结果未能写入输出"_s;
    // Which source answered how many, once there is more than the lookup site's page.
    const auto &bySource = writer.answersBySource();
    if (bySource.size() > 1 || (bySource.size() == 1 && bySource[0].first != u"page")) {
        QStringList counts;
        for (const auto &[source, count] : bySource)
            counts.append(source % u" "_s % QString::number(count));
        line += u"；按来源："_s % counts.join(u"，"_s);
    }
    // Rows whose results came from the output being continued are counted apart from the rows
    // asked in this run.
    if (writer.rowsFromEarlier() > 0) {
        line += u"；其中 "_s % QString::number(writer.rowsFromEarlier()) %
                u" 行沿用上次的结果，本次查询 "_s % QString::number(writer.rowsAskedNow()) %
                u" 行"_s;
    }
    // The cleaning counts come from BatchRows, not from the writer.
    if (rows.skipped() > 0)
        line += u"；跳过空行 "_s % QString::number(rows.skipped());
    if (rows.merged() > 0)
        line += u"；重复的域名只查询一次，合并 "_s % QString::number(rows.merged()) % u" 行"_s;
    // The total time is given in seconds with one decimal, not through duration.
    return line % u"，用时 "_s % QString::number(seconds, 'f', 1) % u" 秒"_s;
}

QString fileNamed(const QString &path)
{
    return u"文件“"_s % FileAccess::displayPath(path) % u"”"_s;
}

QString pipeNamed(const QString &path)
{
    return u"管道“"_s % FileAccess::displayPath(path) % u"”"_s;
}

QString outputInUse(const QString &shown)
{
    // shown is already a named file (the text from fileNamed), so it is joined as given.
    return shown % u"正在被另一次查询写入，同一个文件同一时间只能有一次查询写入。"
                   u"请等那次查询结束，或用 --output 另指一个文件.."_s;
}

QString outputNotEmpty(const QString &path)
{
    return fileNamed(path) % u"中已有内容，没有写入：要在这些内容之后另起一次查询，请加 --append；"
                             u"要接着文件中上次的查询，请加 --resume.."_s;
}

QString resumeOnPipe(const QString &path)
{
    // A pipe cannot be read back, so there is nothing to continue from.
    return u"--resume 不能用于"_s % pipeNamed(path) %
           u"：管道中写过的内容读不回来，无法接着上次的查询"_s;
}

QString folderTakesNoFile(const QString &path, const QString &reason)
{
    // Built on cannotWrite, so it reads like the other write failures, with the file system's
    // reason in brackets.
    return cannotWrite(fileNamed(path), u"它所在的文件夹不能新建文件（"_s % reason %
                                            u"），查询结束时无法把结果按列表顺序整理，"
                                            u"因此没有开始查询"_s);
}

} // namespace BatchTexts
