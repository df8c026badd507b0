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
#include "BenchSupport.h"

#include "batch/BatchMode.h"
#include "domains/DomainListModel.h"
#include "lookup/LookupTexts.h"
#include "lookup/PageFetcher.h"
#include "lookup/RowLookup.h"
#include "platform/SystemMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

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

int memory(const QString &dir)
{
    const QString output = dir + u"/headless-out.txt"_s;
    QFile::remove(output);
    // From here the peak counts only what this measurement adds.
    QFile clearRefs(u"/proc/self/clear_refs"_s);
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
        clearRefs.close();
    }
    const qint64 before = residentBytes();
    BatchOptions options;
    options.input = dir + u"/import.txt"_s;
    options.output = output;
    {
        DomainListModel list;
        if (!readBatchInput(options, list).isEmpty())
            return 1;
        for (int position = 1; position <= list.count(); ++position) {
            list.setCell(position, Column::zt, LookupTexts::querying);
            list.setCell(position, Column::bei, numberAt(position - 1));
            list.setCell(position, Column::zt, LookupTexts::done);
        }
        if (!writeBatchOutput(options, list).isEmpty())
            return 1;
        const qint64 peak = SystemMemory::procFileBytes(
            "/proc/self/status", "VmHWM:"); // the peak resident memory since the reset
        report("headless_memory_bytes_per_row", double(peak - before) / list.count());
    }
    QFile::remove(output);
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
    std::fprintf(stderr, "usage: bench_headless jobs1|jobs16 PROGRAM, or memory DIR\n");
    return 2;
}
