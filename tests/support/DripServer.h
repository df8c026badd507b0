#pragma once

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

// A server on loopback that answers every request with a lookup page, one byte at a time, a
// byte every so often: never silent long enough for a time limit without progress to end the
// lookup. It drips from the status line on (Headers) or sends the head at once and drips the
// body (Body). It runs on a thread of its own, so a test can wait for a program meanwhile.
class DripServer
{
public:
    enum class Drip { Headers, Body };

    DripServer(Drip drip, int millisecondsPerByte);
    ~DripServer();
    DripServer(const DripServer &) = delete;
    DripServer &operator=(const DripServer &) = delete;

    // "127.0.0.1:<port>", as a host setting takes it.
    QString host() const;
    // Requests that have arrived so far.
    int requests() const { return m_requests; }

private:
    void serve();
    void answer(int client);

    const Drip m_drip;
    const int m_msPerByte;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_requests = 0;
    std::thread m_thread;
    std::vector<std::thread> m_clients;
};
