/*
 * Shared helpers for the benchmark programs: clocks and this process's memory and CPU use,
 * wall-time measurement of external programs (curl driven by a temporary config file), and a child
 * process running bench_site. SiteProcess reads its port from the child's first output line, `port
 * N`, so ok() must be checked before host() or the counters are used. The counters are fetched as
 * pages from the site itself.
 */
#include "BenchSupport.h"

#include "lookup/PageFetcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Bench {

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the resident size in pages. For example, `1000 250 ...` with
    // 4096-byte pages gives 1,024,000 bytes. A file with fewer than two fields gives -1.
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        // Adds microseconds as a fraction, so 2 s and 500000 µs give 2.5.
        return double(t.tv_sec) + t.tv_usec / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void settle()
{
    // A delayed layout is started by a zero timer and a layout asks for a paint, so a few
    // rounds are needed before nothing is pending.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

double timeProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double start = nowMs();
    process.start(program, arguments);
    // A failed start, a crash or a non-zero exit code all give -1, so callers test for a negative
    // result.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return -1;
    }
    return nowMs() - start;
}

namespace {

// A curl configuration that fetches the addresses and throws the pages away.
bool writeCurlConfig(QFile &config, const QStringList &addresses)
{
    if (!config.open(QIODevice::WriteOnly))
        return false;
    for (const QString &address : addresses)
        config.write("url = \"" + address.toUtf8() + "\"\noutput = \"/dev/null\"\n");
    config.close();
    return true;
}

} // namespace

double timeCurlParallel(const QStringList &addresses, int parallel)
{
    // The directory and its config are removed when `dir` goes out of scope, which is after curl
    // has exited.
    QTemporaryDir dir;
    QFile config(dir.filePath(u"curl.cfg"_s));
    if (!writeCurlConfig(config, addresses))
        return -1;
    return timeProgram(u"curl"_s, {u"--silent"_s, u"--no-progress-meter"_s, u"--fail"_s,
                                   u"--parallel"_s, u"--parallel-max"_s, QString::number(parallel),
                                   u"--config"_s, config.fileName()});
}

SiteProcess::SiteProcess(int delayMs, Mode mode)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QString::number(delayMs)};
    if (mode == Mode::Bomb)
        arguments << u"bomb"_s;
    if (mode == Mode::HangOne)
        arguments << u"hang"_s;
    m_process.start(QCoreApplication::applicationDirPath() + u"/bench_site"_s, arguments);
    if (!m_process.waitForStarted(5000))
        return;
    // Waits in steps of up to 5 s for a whole line. If the line never comes, m_port stays 0 and
    // ok() is false.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
    }
    const QByteArray line = m_process.readLine().trimmed();
    if (line.startsWith("port "))
        m_port = line.mid(5).toInt();
}

SiteProcess::~SiteProcess()
{
    // Waits after the kill so the child is reaped before m_process is destroyed.
    m_process.kill();
    m_process.waitForFinished(5000);
}

int SiteProcess::connections(PageFetcher &fetcher) const
{
    // toInt gives 0 when the body is not a number.
    return fetcher.GetBody(u"http://"_s + host() + u"/connections"_s).toInt();
}

int SiteProcess::answered(PageFetcher &fetcher) const
{
    return fetcher.GetBody(u"http://"_s + host() + u"/answered"_s).toInt();
}

QString SiteProcess::host() const
{
    return u"127.0.0.1:%1"_s.arg(m_port);
}

double timeCurl(const QStringList &addresses)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(u"curl.cfg"_s));
    if (!writeCurlConfig(config, addresses))
        return -1;
    return timeProgram(u"curl"_s, {u"--silent"_s, u"--fail"_s, u"--config"_s, config.fileName()});
}

void report(const char *key, double value)
{
    std::printf("%s %.6g\n", key, value);
    std::fflush(stdout);
}

QString domainAt(int i)
{
    // The index is padded to eight digits, so 42 gives web00000042.com, which is 15 characters.
    return u"web%1.com"_s.arg(i, 8, 10, QLatin1Char('0'));
}

QString numberAt(int i)
{
    // For i = 1234 this gives 粤ICP备2023001234号-234: the ten-digit base plus i, then i % 1000
    // padded to three digits.
    return u"粤ICP备%1号-%2"_s.arg(qint64(2023000000) + i, 10, 10, QLatin1Char('0'))
        .arg(i % 1000, 3, 10, QLatin1Char('0'));
}

} // namespace Bench
