/*
 * Runs lookups over a domain list without a window, from reading the list to writing the results.
 * runBatchMode keeps a fixed order: read the input into a DomainListModel, check that the output
 * can be written, run the lookups in a local event loop with progress and signal handling, count
 * the verdicts for a summary, then write every row. readBatchInput fills the list and
 * writeBatchOutput drains it, as block, csv or jsonl. csv and jsonl are built in parts of
 * kRowsPerPart rows and handed to a sink, which either appends to the output file or writes to
 * standard output. Interrupt signals reach the loop through a pipe on Unix, or through a polled
 * counter elsewhere.
 */
#include "app/BatchMode.h"

#include "domains/DomainListModel.h"
#include "domains/ExportWriter.h"
#include "domains/ImportIntoList.h"
#include "domains/ImportReader.h"
#include "lookup/BatchRun.h"
#include "lookup/LookupTexts.h"
#include "lookup/PageFetcher.h"
#include "platform/AnsiText.h"
#include "platform/FileTexts.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <new>

#include <atomic>

#include <fcntl.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The texts of the batch mode.
namespace BatchTexts {
// Put before every error that printError writes, so the message names the program.
constexpr QStringView programPrefix = u"beian-batch：";
constexpr QStringView standardInput = u"标准输入";
constexpr QStringView standardOutput = u"标准输出";
// Noted on the first interrupt, when the run is asked to stop starting rows. The second interrupt
// uses cancelling.
constexpr QStringView stopping = u"收到中断信号：不再开始新的查询，等待进行中的查询结束（再按一次 "
                                 u"Ctrl+C 立即结束）..";
constexpr QStringView cancelling = u"再次收到中断信号：立即结束进行中的查询..";

QString cannotRead(QStringView what, const QString &reason)
{
    return u"无法读取"_s % what % u"："_s % reason % u".."_s;
}

QString cannotWrite(QStringView what, const QString &reason)
{
    return u"无法写入"_s % what % u"："_s % reason % u".."_s;
}

// Rounds to whole seconds. Under a minute it gives seconds, under an hour minutes and seconds, and
// otherwise hours and minutes with the seconds dropped. For example, 3725.4 rounds to 3725, which
// shows as 1 hour 2 minutes. 59.6 rounds to 60 and shows as 1 minute 0 seconds.
QString duration(double seconds)
{
    const qint64 whole = qint64(seconds + 0.5);
    if (whole < 60)
        return QString::number(whole) % u"秒"_s;
    if (whole < 3600)
        return QString::number(whole / 60) % u"分"_s % QString::number(whole % 60) % u"秒"_s;
    return QString::number(whole / 3600) % u"小时"_s % QString::number(whole % 3600 / 60) % u"分"_s;
}

// A negative secondsLeft means no rate is known yet, so the time left is left out of the line.
QString progress(int done, int total, double rowsPerSecond, double secondsLeft, int withoutPage)
{
    QString line = u"进度 "_s % QString::number(done) % u"/"_s % QString::number(total) %
                   u"，每秒 "_s % QString::number(rowsPerSecond, 'f', 1) % u" 个"_s;
    if (secondsLeft >= 0)
        line += u"，预计剩余 "_s % duration(secondsLeft);
    return line % u"，未取得页面 "_s % QString::number(withoutPage);
}

// The count of unasked rows is shown only when it is positive. It is a share of withoutPage, not
// an extra category.
QString summary(int rows, int registered, int unregistered, int deleted, int unknown,
                int withoutPage, int unasked, double seconds)
{
    QString line = u"共 "_s % QString::number(rows) % u" 个域名：已备案 "_s %
                   QString::number(registered) % u"，未备案 "_s % QString::number(unregistered) %
                   u"，备案已被删除 "_s % QString::number(deleted) % u"，未知 "_s %
                   QString::number(unknown) % u"，未取得页面 "_s % QString::number(withoutPage);
    if (unasked > 0)
        line += u"（其中未查询 "_s % QString::number(unasked) % u"）"_s;
    return line % u"，用时 "_s % QString::number(seconds, 'f', 1) % u" 秒"_s;
}
} // namespace BatchTexts

// Writes UTF-8 through stdio and flushes on every call, so a progress line or error shows at once
// even when stderr is buffered.
void writeToStandardError(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void printError(const QString &text)
{
    writeToStandardError(BatchTexts::programPrefix % text % u"\n"_s);
}

// The list's four column names, the header of the csv output.
constexpr char kCsvHeader[] = "编号,域名,备案号,查询状态\r\n";
// Rows per part of the output: the output of a million rows is never held whole.
constexpr int kRowsPerPart = 8192;

// Returns the row's status bytes, or the UTF-8 of the querying text when the status is empty.
QByteArrayView statusOf(const DomainRow &row)
{
    // A row that was never asked has no status yet; it reads as one still waiting.
    static const QByteArray querying = LookupTexts::querying.toUtf8();
    const QByteArrayView zt = row.utf8(Column::zt);
    return zt.isEmpty() ? QByteArrayView(querying) : zt;
}

// RFC 4180: a field with a comma, a quote or a line break goes in quotes, its quotes doubled.
void appendCsvField(QByteArray &out, QByteArrayView field)
{
    // A first pass only decides whether quoting is needed, so plain fields are copied unchanged.
    // For example, a"b becomes "a""b", and abc stays abc.
    bool quote = false;
    for (char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out.append(field);
        return;
    }
    out.append('"');
    for (char c : field) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

// A JSON string of valid UTF-8: quotes, backslashes and control characters escaped, the rest
// as it is.
void appendJsonString(QByteArray &out, QByteArrayView text)
{
    // Lower-case hex digits for the six-byte escape of control bytes.
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are never below 0x20, so multi-byte UTF-8 passes through
        // unescaped.
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (byte < 0x20) {
                const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
                out.append(escaped, sizeof escaped);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

// Covers positions first to last inclusive, counted from 1. Each line starts with the position,
// ends with CRLF, and has its fields in the same order as kCsvHeader.
QByteArray csvPart(const DomainListModel &list, int first, int last)
{
    QByteArray out;
    for (int position = first; position <= last; ++position) {
        const DomainRow &row = list.row(position);
        out.append(QByteArray::number(position));
        out.append(',');
        appendCsvField(out, row.utf8(Column::ym));
        out.append(',');
        appendCsvField(out, row.utf8(Column::bei));
        out.append(',');
        appendCsvField(out, statusOf(row));
        out.append("\r\n");
    }
    return out;
}

// One object per line, with the same keys and field order as the csv header and newline-only line
// ends.
QByteArray jsonlPart(const DomainListModel &list, int first, int last)
{
    QByteArray out;
    for (int position = first; position <= last; ++position) {
        const DomainRow &row = list.row(position);
        out.append("{\"编号\":");
        out.append(QByteArray::number(position));
        out.append(",\"域名\":");
        appendJsonString(out, row.utf8(Column::ym));
        out.append(",\"备案号\":");
        appendJsonString(out, row.utf8(Column::bei));
        out.append(",\"查询状态\":");
        appendJsonString(out, statusOf(row));
        out.append("}\n");
    }
    return out;
}

// A missing file counts as empty, so a new csv output gets its header.
bool fileIsEmpty(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || info.size() == 0;
}

// The standard streams as plain bytes.
#ifdef Q_OS_WIN
constexpr int kStdin = 0;
constexpr int kStdout = 1;
constexpr int kStderr = 2;
bool isTerminal(int fd)
{
    return _isatty(fd) != 0;
}
// Switches the descriptor to binary mode before each call, so no CR/LF translation touches the
// bytes. Like read(), it returns 0 at end of input and a negative value on error.
long long readBytes(int fd, char *data, size_t size)
{
    _setmode(fd, _O_BINARY);
    return _read(fd, data, static_cast<unsigned>(size));
}
long long writeBytes(int fd, const char *data, size_t size)
{
    _setmode(fd, _O_BINARY);
    return _write(fd, data, static_cast<unsigned>(size));
}
#else
constexpr int kStdin = STDIN_FILENO;
constexpr int kStdout = STDOUT_FILENO;
constexpr int kStderr = STDERR_FILENO;
bool isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}
long long readBytes(int fd, char *data, size_t size)
{
    return ::read(fd, data, size);
}
long long writeBytes(int fd, const char *data, size_t size)
{
    return ::write(fd, data, size);
}
#endif

#ifdef Q_OS_UNIX
// Signals arrive through a pipe, so that the run hears of them in its event loop.
class SignalWatch
{
public:
    SignalWatch()
    {
        // If the pipe cannot be made, no handler is installed and m_notifier stays null, so
        // onSignal and the destructor then do nothing.
        if (::pipe(s_pipe) != 0)
            return;
        // Non-blocking ends matter in two places. The handler's write can never hang inside a
        // signal, and the drain loop in onSignal stops once the pipe is empty instead of blocking.
        for (int fd : s_pipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        struct sigaction action = {};
        action.sa_handler = &SignalWatch::handle;
        sigemptyset(&action.sa_mask);
        // Restarts system calls that the signal interrupts. The previous actions are kept so that
        // the destructor can put them back.
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
        m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
    }

    // Puts the old handlers back before closing the pipe, so no handler writes to a closed
    // descriptor.
    ~SignalWatch()
    {
        if (!m_notifier)
            return;
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        m_notifier.reset();
        ::close(s_pipe[0]);
        ::close(s_pipe[1]);
    }

    // Runs action with the signal's number, once for every signal.
    template<class Action> void onSignal(QObject *context, Action action)
    {
        if (!m_notifier)
            return;
        // Each activation reads every pending byte. The loop ends when read fails on the empty
        // non-blocking pipe.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, context, [action] {
            unsigned char number = 0;
            while (::read(s_pipe[0], &number, 1) == 1)
                action(int(number));
        });
    }

private:
    // Only write() runs here: the handler has no object, and the rest happens later in the event
    // loop.
    static void handle(int number)
    {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const auto written = ::write(s_pipe[1], &byte, 1);
    }

    // Static because the handler is a plain function with no object to reach.
    static inline int s_pipe[2] = {-1, -1};
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
#else
// Without a pipe to wake the event loop, the signals are counted and the count looked at a few
// times a second.
class SignalWatch
{
public:
    // std::signal returns the handler it replaces, which is kept for the destructor. The count is
    // polled every 100 ms.
    SignalWatch()
    {
        m_oldInt = std::signal(SIGINT, &SignalWatch::handle);
        m_oldTerm = std::signal(SIGTERM, &SignalWatch::handle);
        m_poll.setInterval(100);
        m_poll.start();
    }

    ~SignalWatch()
    {
        std::signal(SIGINT, m_oldInt);
        std::signal(SIGTERM, m_oldTerm);
    }

    template<class Action> void onSignal(QObject *context, Action action)
    {
        QObject::connect(&m_poll, &QTimer::timeout, context, [this, action] {
            // Replays each signal counted since the last poll. SIGTERM is reported as SIGINT,
            // since the count does not keep which signal arrived.
            for (; m_seen < s_count.load(); ++m_seen)
                action(SIGINT);
        });
    }

private:
    static void handle(int number)
    {
        ++s_count;
        // Re-installs itself, as std::signal may reset a signal to its default after one delivery.
        std::signal(number, &SignalWatch::handle);
    }

    static inline std::atomic<int> s_count = 0;
    int m_seen = 0;
    void (*m_oldInt)(int) = nullptr;
    void (*m_oldTerm)(int) = nullptr;
    QTimer m_poll;
};
#endif

// Progress on standard error: on a terminal one line rewritten in place, otherwise a plain line
// now and then, so that a log holds no control characters.
class ProgressLine
{
public:
    // Refreshes every 250 ms on a terminal and every 5 s in a log. With quiet set, no timer
    // starts, but the clock still runs so that seconds() serves the summary.
    ProgressLine(const BatchRun &run, int total, bool quiet)
        : m_run(run), m_total(total), m_quiet(quiet), m_terminal(isTerminal(kStderr))
    {
        m_clock.start();
        if (m_quiet)
            return;
        m_timer.setInterval(m_terminal ? 250 : 5000);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { show(); });
        m_timer.start();
    }

    double seconds() const { return m_clock.elapsed() / 1000.0; }

    // A line of its own, between progress lines.
    void note(QStringView text)
    {
        if (m_quiet)
            return;
        clear();
        writeToStandardError(text.toString() % u"\n"_s);
    }

    void finish(const QString &summary)
    {
        m_timer.stop();
        if (m_quiet)
            return;
        clear();
        writeToStandardError(summary % u"\n"_s);
    }

private:
    // rate is rows done per elapsed second, and the time left is rows remaining divided by rate,
    // or -1 before any row is done. For example, 300 of 1000 rows in 60 s gives 5.0 per second and
    // 140 s left, shown as 2 minutes 20 seconds.
    void show()
    {
        const int done = m_run.rowsDone();
        const double elapsed = seconds();
        const double rate = elapsed > 0 ? done / elapsed : 0;
        const double left = rate > 0 ? (m_total - done) / rate : -1;
        const QString line =
            BatchTexts::progress(done, m_total, rate, left, m_run.rowsWithoutPage());
        if (m_terminal) {
            // The carriage return goes back to the start of the line, and ESC[K erases what is
            // left of a longer earlier line.
            writeToStandardError(u"\r"_s % line % u"\x1b[K"_s);
            m_shown = true;
        } else {
            writeToStandardError(line % u"\n"_s);
        }
    }

    // Erases the in-place line only if one is showing. Otherwise it writes nothing, keeping logs
    // free of control codes.
    void clear()
    {
        if (m_shown)
            writeToStandardError(u"\r\x1b[K"_s);
        m_shown = false;
    }

    const BatchRun &m_run;
    const int m_total;
    const bool m_quiet;
    const bool m_terminal;
    bool m_shown = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// Whether the output can take the results, asked before the run so that a long run does not
// end in a file it cannot write. A file made by the check goes again.
QString checkOutput(const QString &path)
{
    const bool existed = QFileInfo::exists(path);
    QFile file(path);
    QString reason;
    const bool opened = AnsiText::openRegularFile(file, QIODevice::Append, reason);
    file.close();
    if (!existed && QFileInfo::exists(path))
        QFile::remove(path);
    if (opened)
        return {};
    const QString what = u"文件“"_s % AnsiText::displayPath(path) % u"”"_s;
    return BatchTexts::cannotWrite(what, reason);
}

} // namespace

// "-" means standard input; any other name goes to importInto. Standard input is read to its end
// in 64 KiB chunks and retried on EINTR, then decoded and added as one import. Running out of
// memory is reported as input too large.
QString readBatchInput(const BatchOptions &options, DomainListModel &list)
{
    if (options.input != u"-")
        return importInto(list, options.input);

    const auto sayWhy = [](QStringView reason) {
        return BatchTexts::cannotRead(BatchTexts::standardInput, reason.toString());
    };
    try {
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const long long got = readBytes(kStdin, buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return sayWhy(AnsiText::reasonForError(errno, false));
            }
            bytes.append(buffer, qsizetype(got));
        }
        return appendImport(list, decodeImportFile(std::move(bytes)), sayWhy);
    } catch (const std::bad_alloc &) {
        return sayWhy(FileTexts::kTooLargeForMemory);
    }
}

// GBK is used when asked for, or when the encoding is Default and the output is a file. Standard
// output gets UTF-8 unless GBK is asked for.
QString writeBatchOutput(const BatchOptions &options, const DomainListModel &list)
{
    const bool toFile = !options.output.isEmpty();
    const int rows = list.count();
    using Format = BatchOptions::Format;
    const bool gbk = options.encoding == BatchOptions::Encoding::Gbk ||
                     (options.encoding == BatchOptions::Encoding::Default && toFile);
    // What the window's export would do: an unfinished last line of the file is ended first.
    const bool startOnNewLine =
        options.format == Format::Block && toFile && endsInsideLine(options.output);
    // The csv header is written only to standard output or to an empty or missing file, so an
    // append to earlier results does not repeat it.
    const bool csvHeader =
        options.format == Format::Csv && (!toFile || fileIsEmpty(options.output));

    // Builds the whole output through the given sink and returns false as soon as one write fails.
    // Block format is left wholly to writeExportBlock.
    const auto produce = [&](const ExportSink &write) {
        if (options.format == Format::Block)
            return writeExportBlock(list, startOnNewLine, gbk, write);
        if (csvHeader && !write(QByteArrayView(kCsvHeader)))
            return false;
        // Rows go in parts, so no more than kRowsPerPart rows are held as bytes at once. For
        // example, 20000 rows give parts 1–8192, 8193–16384 and 16385–20000. With no rows, only
        // the header is written.
        for (int first = 1; first <= rows; first += kRowsPerPart) {
            const int last = std::min(rows, first + kRowsPerPart - 1);
            const QByteArray part = options.format == Format::Csv ? csvPart(list, first, last)
                                                                  : jsonlPart(list, first, last);
            if (!write(part))
                return false;
        }
        return true;
    };

    if (toFile)
        return appendInOnePiece(options.output, produce);

    // The sink for standard output loops over partial writes and retries on EINTR. A write that
    // returns 0 or fails keeps errno for the message and stops the output.
    int error = 0;
    const bool written = produce([&](QByteArrayView bytes) {
        while (!bytes.isEmpty()) {
            const long long put = writeBytes(kStdout, bytes.data(), size_t(bytes.size()));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                error = errno;
                return false;
            }
            bytes = bytes.sliced(qsizetype(put));
        }
        return true;
    });
    if (!written)
        return BatchTexts::cannotWrite(BatchTexts::standardOutput,
                                       AnsiText::reasonForError(error, true));
    return {};
}

// Returns 1 when the input cannot be read or the output cannot be written, 3 when any row ends
// without a page verdict, and 0 otherwise. The output is checked before the run, so a long run
// does not end in a write that fails.
int runBatchMode(const BatchOptions &options)
{
#ifdef Q_OS_UNIX
    // A closed pipe on the output is a write error to report, not a reason to die unheard.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    DomainListModel list;
    if (const QString error = readBatchInput(options, list); !error.isEmpty()) {
        printError(error);
        return 1;
    }
    if (!options.output.isEmpty()) {
        if (const QString error = checkOutput(options.output); !error.isEmpty()) {
            printError(error);
            return 1;
        }
    }

    const int rows = list.count();
    PageFetcher fetcher;
    // The option is given in seconds; the fetcher takes milliseconds.
    fetcher.setIdleTimeout(options.timeoutSeconds * 1000);
    BatchRun run(list, fetcher);
    run.setSettings({.jobs = options.jobs,
                     .delayMs = options.delayMs,
                     .retries = options.retries,
                     .retryPauseMs = 500,
                     // No window waits for its turn between rows; a signal is heard while the
                     // fetches wait.
                     .yieldBetweenRows = false});
    // Made before the loop, so its clock covers the whole run and its timer fires inside
    // loop.exec().
    ProgressLine progress(run, rows, options.quiet);

    QEventLoop loop;
    QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
    SignalWatch signalWatch;
    int signalsSeen = 0;
    // The first signal, while the run is Running, asks it to stop starting rows. Any later signal,
    // while it is not Idle, cancels the fetches in progress.
    signalWatch.onSignal(&loop, [&](int) {
        ++signalsSeen;
        if (signalsSeen == 1 && run.state() == BatchRun::State::Running) {
            progress.note(BatchTexts::stopping);
            run.requestStop();
        } else if (signalsSeen > 1 && run.state() != BatchRun::State::Idle) {
            progress.note(BatchTexts::cancelling);
            run.cancel();
        }
    });
    // With no rows the run is never started, and the summary shows all zeros.
    if (rows > 0) {
        run.start(1, rows);
        loop.exec();
        run.cancel();
    }

    int registered = 0, unregistered = 0, deleted = 0, unknown = 0, withoutPage = 0, unasked = 0;
    const QByteArray done = LookupTexts::done.toUtf8();
    const QByteArray failed = LookupTexts::failed.toUtf8();
    const QByteArray unregisteredText = LookupTexts::unregistered.toUtf8();
    const QByteArray deletedText = LookupTexts::deleted.toUtf8();
    // A done row is unregistered or deleted when its number column holds that text, and registered
    // otherwise. A failed row counts as unknown. Any other status counts as without page, and an
    // empty status also counts as unasked.
    for (int position = 1; position <= rows; ++position) {
        const DomainRow &row = list.row(position);
        const QByteArrayView zt = row.utf8(Column::zt);
        const QByteArrayView bei = row.utf8(Column::bei);
        if (zt == done) {
            if (bei == unregisteredText)
                ++unregistered;
            else if (bei == deletedText)
                ++deleted;
            else
                ++registered;
        } else if (zt == failed) {
            ++unknown;
        } else {
            ++withoutPage;
            if (zt.isEmpty())
                ++unasked;
        }
    }
    progress.finish(BatchTexts::summary(rows, registered, unregistered, deleted, unknown,
                                        withoutPage, unasked, progress.seconds()));

    if (const QString error = writeBatchOutput(options, list); !error.isEmpty()) {
        printError(error);
        return 1;
    }
    // 3 tells the caller that some rows have no verdict from a page, even though the output was
    // written in full.
    return withoutPage > 0 ? 3 : 0;
}
