/*
 * Turns SIGINT, SIGTERM and, on Unix, SIGHUP into calls made from the event loop. On Unix the
 * handler writes the signal's number as one byte into a pipe, a QSocketNotifier on the pipe's read
 * end fires, and each onSignal lambda drains the pipe and calls its action once per byte.
 * Elsewhere the handler only raises an atomic count, and a 100 ms timer lets onSignal report each
 * new count. The constructor saves the previous handlers in m_old, and the destructor puts them
 * back.
 */
#include "platform/SignalWatch.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// A closed terminal or ssh session (SIGHUP) is taken as a request to stop, as SIGTERM is: the
// rows already answered are written, not thrown away.
constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};
#else
constexpr int kWatched[] = {SIGINT, SIGTERM};
#endif

#ifdef Q_OS_UNIX
// File-scope because a signal handler can reach only globals; both ends stay -1 until the
// constructor's pipe() succeeds.
int s_pipe[2] = {-1, -1};

void handle(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    // write() may be called from a handler, and with O_NONBLOCK a full pipe makes it return at
    // once instead of stalling the interrupted thread.
    [[maybe_unused]] const auto written = ::write(s_pipe[1], &byte, 1);
}
#else
std::atomic<int> s_count = 0;

void handle(int number)
{
    ++s_count;
    // Installed again on each call because std::signal may reset the handler to the default before
    // calling it.
    std::signal(number, &handle);
}
#endif

} // namespace

#ifdef Q_OS_UNIX
struct SignalWatch::Handlers
{
    struct sigaction old[std::size(kWatched)] = {};
};

SignalWatch::SignalWatch()
{
    // On failure m_old and m_notifier stay null, so no handler is installed, the destructor
    // returns at once and onSignal connects nothing.
    if (::pipe(s_pipe) != 0)
        return;
    // FD_CLOEXEC keeps the pipe out of started programs; O_NONBLOCK lets the read loop stop once
    // the pipe is empty.
    for (int fd : s_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_old = std::make_unique<Handlers>();
    struct sigaction action = {};
    action.sa_handler = &handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupted instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kWatched); ++i)
        ::sigaction(kWatched[i], &action, &m_old->old[i]);
    m_notifier = std::make_unique<QSocketNotifier>(s_pipe[0], QSocketNotifier::Read);
}

SignalWatch::~SignalWatch()
{
    if (!m_old)
        return;
    for (size_t i = 0; i < std::size(kWatched); ++i)
        ::sigaction(kWatched[i], &m_old->old[i], nullptr);
    // The notifier goes before its descriptor is closed, so it never watches a closed number.
    m_notifier.reset();
    ::close(s_pipe[0]);
    ::close(s_pipe[1]);
}

void SignalWatch::onSignal(QObject *context, std::function<void(int)> action)
{
    if (!m_notifier)
        return;
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, context,
                     [action = std::move(action)] {
                         unsigned char number = 0;
                         // Drains every byte: two Ctrl+C before one activation leave two bytes and
                         // give two calls.
                         while (::read(s_pipe[0], &number, 1) == 1)
                             action(int(number));
                     });
}
#else
struct SignalWatch::Handlers
{
    void (*old[std::size(kWatched)])(int) = {};
};

SignalWatch::SignalWatch() : m_old(std::make_unique<Handlers>())
{
    for (size_t i = 0; i < std::size(kWatched); ++i)
        m_old->old[i] = std::signal(kWatched[i], &handle);
    m_poll.setInterval(100);
    m_poll.start();
}

SignalWatch::~SignalWatch()
{
    for (size_t i = 0; i < std::size(kWatched); ++i)
        std::signal(kWatched[i], m_old->old[i]);
}

void SignalWatch::onSignal(QObject *context, std::function<void(int)> action)
{
    // m_seen counts the signals already reported; with s_count at 3 and m_seen at 1 the action
    // runs twice, always as SIGINT, since the count does not keep which signal came.
    QObject::connect(&m_poll, &QTimer::timeout, context, [this, action = std::move(action)] {
        for (; m_seen < s_count.load(); ++m_seen)
            action(SIGINT);
    });
}
#endif
