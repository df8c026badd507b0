#include "LocalHttpServer.h"

#include <QTcpServer>
#include <QTimer>

using namespace Qt::StringLiterals;

LocalHttpServer::LocalHttpServer() : m_server(std::make_unique<httplib::Server>())
{
    // Socket options are fixed when the listening socket is made, so this must come before the
    // bind; without it small answers wait for delayed acknowledgements.
    m_server->set_tcp_nodelay(true);
    m_port = m_server->bind_to_any_port("127.0.0.1");
}

LocalHttpServer::~LocalHttpServer()
{
    stop();
}

void LocalHttpServer::start()
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::yield();
}

std::shared_ptr<Gate> LocalHttpServer::addGate()
{
    return m_gates.emplace_back(std::make_shared<Gate>());
}

void LocalHttpServer::stop()
{
    // The server waits for its handlers to end, so none may still be held.
    for (const auto &gate : m_gates)
        gate->open();
    if (!m_thread.joinable())
        return;
    m_server->stop();
    m_thread.join();
}

QString LocalHttpServer::host() const
{
    return u"127.0.0.1:%1"_s.arg(m_port);
}

QString LocalHttpServer::url(const QString &path) const
{
    return u"http://"_s + host() + path;
}

int unusedLoopbackPort()
{
    // Bind a port, then let it go: nothing listens there until another program takes it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

void Gate::pass()
{
    std::unique_lock lock(m_mutex);
    ++m_arrivals;
    m_opened.wait(lock, [this] { return m_open; });
}

void Gate::open()
{
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

int Gate::arrivals() const
{
    const std::lock_guard lock(m_mutex);
    return m_arrivals;
}

void serveText(LocalHttpServer &server, const char *path, const std::string &text,
               std::shared_ptr<Gate> gate, const char *contentType)
{
    server.server().Get(
        path, [text, gate, contentType](const httplib::Request &, httplib::Response &res) {
            if (gate)
                gate->pass();
            res.set_content(text, contentType);
        });
}

void whenArrived(std::shared_ptr<Gate> gate, QObject *context, std::function<void()> action)
{
    auto *poll = new QTimer(context);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, context,
                     [poll, gate = std::move(gate), action = std::move(action)] {
                         if (gate->arrivals() == 0)
                             return;
                         poll->stop();
                         const std::function<void()> run = action;
                         poll->deleteLater();
                         run();
                     });
    poll->start();
}
