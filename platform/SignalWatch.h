#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP, heard in the event loop instead of ending the process. The old
// handlers come back when the watch ends.
class SignalWatch
{
public:
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch &) = delete;
    SignalWatch &operator=(const SignalWatch &) = delete;

    // Runs action with the signal's number, once for every signal, in context's thread.
    void onSignal(QObject *context, std::function<void(int)> action);

private:
    struct Handlers;
    std::unique_ptr<Handlers> m_old;
    // Signals arrive through a pipe, so that the run hears of them in its event loop; where
    // there is no pipe, they are counted and the count looked at a few times a second.
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_poll;
    int m_seen = 0;
};
