#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

class PageFetcher;

// Small helpers the benchmark programs share. Every program prints its figures as lines of
// "key value" on standard output; bench/run.sh collects them over several runs.
namespace Bench {

// Milliseconds on a steady clock.
double nowMs();

// The resident memory of this process in bytes.
qint64 residentBytes();

// CPU seconds this process has used so far, user and system together.
double cpuSeconds();

// Processes events until the window has nothing left to do: the view's delayed layout, the
// paints it asked for, the status bar's update.
void settle();

// Runs a program with its standard output thrown away and returns the wall time in
// milliseconds from start to exit, or a negative number when it failed.
double timeProgram(const QString &program, const QStringList &arguments);

// curl fetching these addresses one after another in one process, which keeps its one
// connection to the server open throughout; milliseconds from start to exit, or negative.
double timeCurl(const QStringList &addresses);

// curl fetching these addresses with up to `parallel` transfers at once, in one process.
double timeCurlParallel(const QStringList &addresses, int parallel);

// The lookup site (bench_site, next to the benchmark programs) in a process of its own, its
// pages coming after delayMs; the program is pointed at it for the life of the object.
class SiteProcess
{
public:
    // Bomb: every page is sent gzip-packed and unpacks to 1 GiB. HangOne: the lookup of
    // domainAt(10) is never answered.
    enum class Mode { Plain, Bomb, HangOne };
    explicit SiteProcess(int delayMs, Mode mode = Mode::Plain);
    ~SiteProcess();

    bool ok() const { return m_port > 0; }
    // How many connections have asked the site for pages so far.
    int connections(PageFetcher &fetcher) const;
    // How many pages the site has answered so far.
    int answered(PageFetcher &fetcher) const;
    QString host() const;

private:
    QProcess m_process;
    int m_port = 0;
};

// Prints one figure for run.sh.
void report(const char *key, double value);

// Test data of realistic shape: a domain of 15 characters, a registration number of 20.
QString domainAt(int i);
QString numberAt(int i);

} // namespace Bench
