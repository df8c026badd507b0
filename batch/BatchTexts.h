#pragma once

#include <QString>
#include <QStringView>

#include "lookup/BatchRun.h"

class BatchRows;
class RunWriter;

// The texts of the batch mode, in Chinese.
namespace BatchTexts {

inline constexpr QStringView standardInput = u"标准输入";
inline constexpr QStringView standardOutput = u"标准输出";
inline constexpr QStringView stopping =
    u"收到中断信号：不再开始新的查询，等待进行中的查询结束（再按一次 Ctrl+C 立即结束）..";
inline constexpr QStringView cancelling = u"再次收到中断信号：立即结束进行中的查询..";
// How long the lookups on their way get after SIGTERM or SIGHUP.
inline constexpr int kStopGraceSeconds = 3;
QString stoppingSoon();
// After a run that left rows unasked: the command that continues it (the program's own
// arguments, with --resume in place of --append).
QString continueWith(const QStringList &arguments);
inline constexpr QStringView cannotContinue =
    u"结果没有写入 csv 或 jsonl 文件，这次查询不能接着进行；要能接着查询，请用 --output 指定 csv "
    u"或 "
    u"jsonl 文件..";
// Why the run cannot start, and how to set a lookup site.
QString noLookupHost();

QString cannotRead(QStringView what, const QString &reason);
// The file being continued held records cut off in the middle, on these lines: they are passed
// over and their rows asked again.
QString damagedRecords(const QString &path, const QList<int> &lines);
QString cannotWrite(QStringView what, const QString &reason);
// "42秒", "3分5秒", "2小时10分".
QString duration(double seconds);
// With pacing.slowedBySite, it also says that the site asked the run to slow down, the spacing
// between requests now and how long until the next may start.
QString progress(int done, int total, double rowsPerSecond, double secondsLeft, int withoutPage,
                 const BatchRun::Pacing &pacing);
// The input is mostly UTF-8, but these lines (the first few of count) are not: they were read
// as GBK.
QString linesInCodePage(const QString &input, const QList<qsizetype> &lines, qsizetype count);
// A domain whose answer has been long in coming: "；a.example 已等待 45秒（第 2 次）".
QString waitingFor(const QString &domain, int attempt, double seconds);
// The closing line: rows by verdict, those without a page by reason, what the cleaning of the
// input did, and the run's time.
QString summary(const RunWriter &writer, const BatchRows &rows, double seconds);

// A file or a pipe as the messages name it: 文件“...”, 管道“...”.
QString fileNamed(const QString &path);
QString pipeNamed(const QString &path);
inline constexpr QStringView standardInputClosed = u"标准输入已关闭";
// Another run is writing the output (shown as fileNamed gives it).
QString outputInUse(const QString &shown);
// The output holds something and the command says neither --append nor --resume.
QString outputNotEmpty(const QString &path);
QString resumeOnPipe(const QString &path);
// The file cannot be put in list order at the end: its folder takes no new file.
QString folderTakesNoFile(const QString &path, const QString &reason);

} // namespace BatchTexts
