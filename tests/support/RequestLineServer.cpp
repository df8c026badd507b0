/*
 * Serves one fixed page on loopback from the owner's thread. Each new connection's readyRead calls
 * answer. answer gathers bytes until the request head is complete, records its first line, and
 * sends the page with Connection: close.
 */
#include "RequestLineServer.h"

#include <QTcpSocket>

RequestLineServer::RequestLineServer(QByteArray page, QObject *parent)
    : QObject(parent), m_page(std::move(page))
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QString RequestLineServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort());
}

void RequestLineServer::answer(QTcpSocket *socket)
{
    // Waits for the whole head of the request; the connection is closed after each answer.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    // The bytes received so far are kept on the socket itself. So a head split over several reads
    // is joined before the blank line is looked for.
    socket->setProperty("head", head);
    if (!head.contains("\r\n\r\n"))
        return;
    m_requestLines.append(head.first(head.indexOf("\r\n")));
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(m_page.size()) + "\r\nConnection: close\r\n\r\n" + m_page);
    socket->disconnectFromHost();
}
