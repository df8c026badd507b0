#pragma once

#include <httplib.h>

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

// Holds the handlers that pass it until the test opens it: a slow or silent server whose
// answer the test releases when it has seen what it wants to see during the wait.
class Gate
{
public:
    // Called by a handler on a server thread: counts the arrival, then waits until open.
    void pass();
    // Lets every waiting and every later handler through.
    void open();
    // How many handlers have reached the gate so far; safe from any thread.
    int arrivals() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    int m_arrivals = 0;
};

// A real HTTP server on a free loopback port, run on its own thread for one test.
// Register the routes on server() first, then start().
class LocalHttpServer
{
public:
    LocalHttpServer();
    ~LocalHttpServer();

    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    httplib::Server &server() { return *m_server; }
    // A new closed gate for a handler to wait at. The server opens all of its gates before it
    // stops, so a test never leaves a handler stuck.
    std::shared_ptr<Gate> addGate();
    void start();
    void stop();

    int port() const { return m_port; }
    // "127.0.0.1:<port>", as a host setting takes it.
    QString host() const;
    // "http://127.0.0.1:<port>" followed by the path.
    QString url(const QString &path) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::vector<std::shared_ptr<Gate>> m_gates;
    int m_port = 0;
};

// Serves a fixed text at the path. With a gate, every request waits at it first.
void serveText(LocalHttpServer &server, const char *path, const std::string &text,
               std::shared_ptr<Gate> gate = {}, const char *contentType = "text/plain");

// Runs action once, on the thread of context, as soon as a request has reached the gate; the
// caller's event loop (a page fetch's wait, for one) must be running for that.
void whenArrived(std::shared_ptr<Gate> gate, QObject *context, std::function<void()> action);

// A port on loopback that nothing listens on.
int unusedLoopbackPort();
