#pragma once

#include <httplib.h>

#include <QString>

#include <memory>
#include <thread>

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
    int m_port = 0;
};

// A port on loopback that nothing listens on.
int unusedLoopbackPort();
