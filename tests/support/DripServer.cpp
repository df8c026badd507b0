#include "DripServer.h"

#include <QByteArray>

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

DripServer::DripServer(Drip drip, int millisecondsPerByte)
    : m_drip(drip), m_msPerByte(millisecondsPerByte)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listener, 16);
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

DripServer::~DripServer()
{
    m_stopping = true;
    m_thread.join();
    for (std::thread &client : m_clients)
        client.join();
    ::close(m_listener);
}

QString DripServer::host() const
{
    return u"127.0.0.1:%1"_s.arg(m_port);
}

void DripServer::serve()
{
    while (!m_stopping) {
        pollfd watch = {m_listener, POLLIN, 0};
        if (::poll(&watch, 1, 50) != 1)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++m_requests;
        m_clients.emplace_back([this, client] { answer(client); });
    }
}

void DripServer::answer(int client)
{
    const QByteArray body = "<html><body>如此缓慢的页面</body></html>";
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                            "Content-Length: " +
                            QByteArray::number(body.size()) + "\r\n\r\n";
    qsizetype sent = 0;
    if (m_drip == Drip::Body) {
        ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        sent = head.size();
    }
    const QByteArray whole = head + body;
    // Until the whole answer is out, the client leaves, or the test ends.
    while (!m_stopping && sent < whole.size()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_msPerByte));
        if (::send(client, whole.constData() + sent, 1, MSG_NOSIGNAL) != 1)
            break;
        ++sent;
    }
    ::close(client);
}
