// The batch mode without a window:
//   bench_headless jobs1 PROGRAM   the real program, --batch over 2,000 rows with --jobs 1,
//                                  against a site that answers at once; and curl fetching the
//                                  same addresses in one process over one connection
//   bench_headless jobs16 PROGRAM  the same with --jobs 16 against a site that answers each
//                                  request after 50 ms, several at once; and curl with
//                                  --parallel --parallel-max 16; and the ideal 2,000 x 50 ms / 16
//   bench_headless memory DIR      a million rows of DIR/import.txt (bench_list prepare) read as
//                                  the batch mode reads them, given results as lookups give
//                                  them, and written as a block to a file: the peak resident
//                                  memory this adds, per row
//   bench_headless write DIR       the same rows written as csv as they come, synced once a
//                                  second, and written all at the end
//   bench_headless jobs64 PROGRAM  peak memory of --jobs 64 against gzip pages of 1 GiB each
//   bench_headless killed PROGRAM  a run killed with SIGKILL at a random moment: rows the site
//                                  answered that the output lacks
//   bench_headless killed-hanging PROGRAM  the same, with one row the site never answers
#include "BenchSupport.h"

#include "batch/BatchMode.h"
#include "batch/BatchRows.h"
#include "batch/ResultOutput.h"
#include "batch/RunPlan.h"
#include "batch/RunWriter.h"
#include "lookup/PageFetcher.h"
#include "lookup/RowLookup.h"
#include "platform/SystemMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace Bench;

namespace {

constexpr int kLookups = 2000;

// Runs the program over kLookups rows against the site with the given jobs; the wall time in
// milliseconds, or negative when it failed.
double timeHeadless(const QString &program, const SiteProcess &site, int jobs,
                    QStringList &addresses)
{
    QTemporaryDir dir;
    QFile input(dir.filePath(u"domains.txt"_s));
    if (!input.open(QIODevice::WriteOnly))
        return -1;
    addresses.clear();
    for (int i = 0; i < kLookups; ++i) {
        input.write(domainAt(i).toLatin1() + "\r\n");
        addresses.append(RowLookup::lookupAddress(site.host(), domainAt(i)));
    }
    input.close();
    // The command-line program takes the list as its argument, the window's after --batch.
    const QStringList list = program.endsWith(u"-cli")
                                 ? QStringList{input.fileName()}
                                 : QStringList{u"--batch"_s, input.fileName()};
    return timeProgram(program, list + QStringList{u"--quiet"_s, u"--jobs"_s, QString::number(jobs),
                                                   u"--lookup-host"_s, site.host()});
}

int jobs1(const QString &program)
{
    SiteProcess site(0);
    if (!site.ok())
        return 1;
    PageFetcher fetcher;
    QStringList addresses;
    const double ours = timeHeadless(program, site, 1, addresses);
    // One kept connection for the whole run.
    if (ours < 0 || site.connections(fetcher) != 1) {
        std::fprintf(stderr, "the headless run failed or did not keep one connection\n");
        return 1;
    }
    const double curl = timeCurl(addresses);
    if (curl < 0 || site.connections(fetcher) != 2) {
        std::fprintf(stderr, "curl failed or did not keep one connection\n");
        return 1;
    }
    report("headless_jobs1_ms", ours);
    report("headless_jobs1_curl_ms", curl);
    return 0;
}

int jobs16(const QString &program)
{
    constexpr int kJobs = 16;
    constexpr int kDelayMs = 50;
    SiteProcess site(kDelayMs);
    if (!site.ok())
        return 1;
    PageFetcher fetcher;
    QStringList addresses;
    const double ours = timeHeadless(program, site, kJobs, addresses);
    const int ourConnections = site.connections(fetcher);
    const double curl = timeCurlParallel(addresses, kJobs);
    const int curlConnections = site.connections(fetcher) - ourConnections;
    if (ours < 0 || curl < 0) {
        std::fprintf(stderr, "the headless run or curl failed\n");
        return 1;
    }
    report("headless_jobs16_ms", ours);
    report("headless_jobs16_curl_ms", curl);
    report("headless_jobs16_ideal_ms", double(kLookups) * kDelayMs / kJobs);
    report("headless_jobs16_connections", ourConnections);
    report("headless_jobs16_curl_connections", curlConnections);
    return 0;
}

// A run's output: the rows of dir/import.txt cleaned as the batch mode cleans them, every row
// given a registered answer, and written by the run's writer to a file of dir.
struct RunOutput
{
    BatchOptions options;
    BatchRows rows;
    ResultOutput output;
    std::unique_ptr<RunPlan> plan;
    std::unique_ptr<RunWriter> writer;

    bool open(const QString &dir, BatchOptions::Format format)
    {
        options.input = dir + u"/import.txt"_s;
        options.output = dir + u"/headless-out.txt"_s;
        options.format = format;
        QFile::remove(options.output);
        if (!readBatchInput(options, rows).isEmpty())
            return false;
        if (!output.openFile(options.output, options.input).message.isEmpty())
            return false;
        plan = std::make_unique<RunPlan>(rows, nullptr);
        writer = std::make_unique<RunWriter>(options, rows, *plan, output);
        return writer->begin();
    }

    ~RunOutput() { QFile::remove(options.output); }

    // The domain at this position has its answer: registered, with its number.
    void answer(int position)
    {
        Answer registered = Answer::registered(numberAt(position - 1));
        registered.attempts = 1;
        writer->rowEnded(position, registered);
    }
};

int memory(const QString &dir)
{
    // From here the peak counts only what this measurement adds.
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
        clearRefs.close();
    }
    const qint64 before = residentBytes();
    {
        RunOutput run;
        if (!run.open(dir, BatchOptions::Format::Block))
            return 1;
        for (int position = 1; position <= run.rows.askedCount(); ++position)
            run.answer(position);
        if (!run.writer->finish() || !run.output.closeOutput())
            return 1;
        const qint64 peak = SystemMemory::procFileBytes(
            "/proc/self/status", "VmHWM:"); // the peak resident memory since the reset
        report("headless_memory_bytes_per_row", double(peak - before) / run.rows.count());
    }
    return 0;
}

// Writing a million csv rows as they come (each row as it ends, the file's data synced once a
// second) against writing them all at the end, as one piece.
int write(const QString &dir)
{
    for (const bool asTheyCome : {true, false}) {
        RunOutput run;
        if (!run.open(dir, BatchOptions::Format::Csv))
            return 1;
        const int rows = run.rows.askedCount();
        const double start = nowMs();
        double lastSync = start;
        for (int i = 1; i <= rows; ++i) {
            // At the end: the first row ends last, so every row waits for it.
            const int position = asTheyCome ? i : (i == rows ? 1 : i + 1);
            run.answer(position);
            if (asTheyCome && nowMs() - lastSync >= 1000) {
                run.output.sync();
                lastSync = nowMs();
            }
        }
        if (!run.writer->finish() || !run.output.closeOutput())
            return 1;
        report(asTheyCome ? "headless_write_as_rows_come_ms" : "headless_write_at_end_ms",
               nowMs() - start);
    }
    return 0;
}

// A list of the first rows domains in dir; its path, or an empty text when it cannot be written.
QString writeDomains(const QTemporaryDir &dir, int rows)
{
    QFile input(dir.filePath(u"domains.txt"_s));
    if (!input.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < rows; ++i)
        input.write(domainAt(i).toLatin1() + "\n");
    return input.fileName();
}

// Peak resident memory of the command-line program with 64 jobs against pages that unpack to
// 1 GiB each.
int jobs64(const QString &program)
{
    SiteProcess site(0, SiteProcess::Mode::Bomb);
    if (!site.ok())
        return 1;
    QTemporaryDir dir;
    const QString input = writeDomains(dir, 128);
    if (input.isEmpty())
        return 1;
    QProcess run;
    run.setStandardOutputFile(QProcess::nullDevice());
    run.start(program, {input, u"--jobs"_s, u"64"_s, u"--retries"_s, u"0"_s, u"--quiet"_s,
                        u"--lookup-host"_s, site.host()});
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit)
        return 1;
    // The largest resident size of any child waited for: the program (the site still runs).
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    report("headless_jobs64_bomb_peak_bytes", double(usage.ru_maxrss) * 1024);
    return 0;
}

// A run over a site that answers in 50 ms, killed with SIGKILL at a random moment: the rows the
// site answered that the output does not hold, against the rows of the last second and those
// in flight. With hangingRow, the site never answers the tenth row.
int killed(const QString &program, bool hangingRow)
{
    constexpr int kJobs = 4;
    constexpr int kRows = 2000;
    SiteProcess site(50, hangingRow ? SiteProcess::Mode::HangOne : SiteProcess::Mode::Plain);
    if (!site.ok())
        return 1;
    QTemporaryDir dir;
    const QString input = writeDomains(dir, kRows);
    if (input.isEmpty())
        return 1;
    const QString output = dir.filePath(u"out.csv"_s);
    QProcess run;
    const double start = nowMs();
    run.start(program, {input, u"--output"_s, output, u"--jobs"_s, QString::number(kJobs),
                        u"--quiet"_s, u"--lookup-host"_s, site.host()});
    if (!run.waitForStarted())
        return 1;
    const int cutMs = 1500 + QRandomGenerator::global()->bounded(3500);
    QThread::msleep(cutMs);
    ::kill(pid_t(run.processId()), SIGKILL);
    run.waitForFinished(-1);
    const double seconds = (nowMs() - start) / 1000;
    PageFetcher fetcher;
    const int answered = site.answered(fetcher);
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const int written = int(file.readAll().count('\n')) - 1; // the header
    const double rowsPerSecond = answered / seconds;
    report(hangingRow ? "headless_kill_hang_lost_rows" : "headless_kill_lost_rows",
           answered - written);
    report(hangingRow ? "headless_kill_hang_bound_rows" : "headless_kill_bound_rows",
           rowsPerSecond + kJobs);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString command = app.arguments().value(1);
    const QString argument = app.arguments().value(2);
    if (command == u"jobs1")
        return jobs1(argument);
    if (command == u"jobs16")
        return jobs16(argument);
    if (command == u"memory")
        return memory(argument);
    if (command == u"write")
        return write(argument);
    if (command == u"jobs64")
        return jobs64(argument);
    if (command == u"killed")
        return killed(argument, false);
    if (command == u"killed-hanging")
        return killed(argument, true);
    std::fprintf(stderr,
                 "usage: bench_headless jobs1|jobs16|jobs64|killed|killed-hanging PROGRAM, or "
                 "memory|write DIR\n");
    return 2;
}
