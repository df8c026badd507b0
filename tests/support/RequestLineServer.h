#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A bare HTTP server on loopback that keeps the request line of every request exactly as it
// arrived, bytes and all, and answers each with the same page. It runs on the test's own
// thread, so it answers while a fetch waits in its event loop. Unlike a full server library it
// parses and normalises nothing, which is what a test of the bytes on the wire needs.
class RequestLineServer : public QObject
{
    Q_OBJECT

public:
    explicit RequestLineServer(QByteArray page, QObject *parent = nullptr);

    // "127.0.0.1:<port>", as a host setting takes it.
    QString host() const;
    // The request lines received so far, without their line end.
    const QList<QByteArray> &requestLines() const { return m_requestLines; }

private:
    void answer(class QTcpSocket *socket);

    QTcpServer m_server;
    QByteArray m_page;
    QList<QByteArray> m_requestLines;
};
