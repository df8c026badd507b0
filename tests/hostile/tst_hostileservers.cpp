#include "FormHelpers.h"
#include "Gzip.h"
#include "LocalHttpServer.h"

#include "lookup/PageFetcher.h"
#include "window/Form1.h"
#include "window/StatusBar.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include <malloc.h>
#include <sys/socket.h>

#include "Sanitizers.h"
#ifdef BEIAN_ASAN
// Part of the sanitizers' public interface; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace Qt::StringLiterals;

namespace {

// What each hostile server does to the fetch.
enum class Hostile {
    HugeBody,
    InvalidUtf8,
    InvalidGbk,
    UnknownCharsetHeader,
    UnknownCharsetMeta,
    RedirectLoop,
    ResetMidBody,
    HeadersThenSilence,
    Chunked,
    Gzip,
    BrokenGzip,
    GzipBomb,
    EndlessBody,
    CloseWithoutAnswer,
};

// Bytes of the heap the process holds now; memory that was freed does not count, wherever
// the allocator keeps it (AddressSanitizer's quarantine included).
qint64 heapInUse()
{
#ifdef BEIAN_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

constexpr QStringView kNumber = u"京ICP备12345678号-1";

QString registeredLink()
{
    return u"<a href=\"/beianxinxi/1.html\">"_s + kNumber + u"</a>"_s;
}

// A lookup page of 50 MB: the registration link comes after all the filler.
QString hugePage()
{
    constexpr qsizetype kFiller = 50 * 1024 * 1024;
    static_assert(kFiller < PageFetcher::kMaxBodyBytes);
    QString page;
    page.reserve(kFiller + 200);
    page += u"<html><body><!--"_s;
    page += QString(kFiller, u'x');
    page += u"-->"_s + registeredLink() + u"</body></html>"_s;
    return page;
}

// Where two texts part, shown briefly: a mismatch of 50 MB pages must not print them whole.
QString difference(const QString &actual, const QString &expected)
{
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const auto around = [at](const QString &text) {
        return text.mid(qMax<qsizetype>(0, at - 10), 40);
    };
    return u"%1 and %2 characters, parting at %3: \"%4\" instead of \"%5\""_s.arg(actual.size())
        .arg(expected.size())
        .arg(at)
        .arg(around(actual), around(expected));
}

// A timer on the window's thread that keeps ticking while a fetch waits. The hostile servers
// do their harm only on the third tick after the request reached them, so a fetch that ends
// at all shows that the event loop ran during its wait.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    int ticks() const { return m_ticks; }

    // Runs action on the third tick from now.
    void afterThreeTicks(std::function<void()> action)
    {
        m_pending.push_back({std::move(action), m_ticks + 3});
    }

private:
    struct Pending
    {
        std::function<void()> action;
        int dueTick;
    };

    void tick()
    {
        ++m_ticks;
        std::vector<std::function<void()>> due;
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            if (it->dueTick <= m_ticks) {
                due.push_back(std::move(it->action));
                it = m_pending.erase(it);
            } else {
                ++it;
            }
        }
        // Run after the walk: an action may add more.
        for (const auto &action : due)
            action();
    }

    QTimer m_timer;
    int m_ticks = 0;
    std::vector<Pending> m_pending;
};

// An HTTP server written out byte by byte on the window's thread, so that every byte and
// every misstep is the test's own (a server library would add compression or fix the framing).
// For each request that arrives, `answer` gets the socket on the third heartbeat after it.
class HostileSite
{
public:
    HostileSite(Hostile kind, Heartbeat &heartbeat);
    ~HostileSite()
    {
        for (const QPointer<QTcpSocket> &socket : m_sockets) {
            if (socket)
                socket->abort();
        }
    }
    QString host() const { return u"127.0.0.1:%1"_s.arg(m_listener.serverPort()); }
    QString url() const { return u"http://"_s + host() + u"/search/hostile.example"_s; }
    int requests() const { return m_requests; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
            m_sockets.append(socket);
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                // A GET has no body: every blank line ends one request.
                for (qsizetype end; (end = received->indexOf("\r\n\r\n")) >= 0;) {
                    received->remove(0, end + 4);
                    ++m_requests;
                    m_heartbeat.afterThreeTicks([this, socket = QPointer(socket)] {
                        if (socket)
                            m_answer(socket);
                    });
                }
            });
        }
    }

    Heartbeat &m_heartbeat;
    std::function<void(QTcpSocket *)> m_answer;
    QTcpServer m_listener;
    QList<QPointer<QTcpSocket>> m_sockets;
    int m_requests = 0;
};

QByteArray head(const QByteArray &contentType, qsizetype length,
                const QByteArray &more = QByteArray())
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(length) + "\r\n" + more + "\r\n";
}

// A whole answer with this body.
std::function<void(QTcpSocket *)>
answerWith(QByteArray body, const QByteArray &contentType = "text/html; charset=utf-8",
           const QByteArray &more = QByteArray())
{
    return [body = std::move(body), contentType, more](QTcpSocket *socket) {
        socket->write(head(contentType, body.size(), more));
        socket->write(body);
    };
}

// The body in chunks of seven bytes, cutting the Chinese characters apart.
std::function<void(QTcpSocket *)> answerChunked(QByteArray body)
{
    return [body = std::move(body)](QTcpSocket *socket) {
        QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                         "Transfer-Encoding: chunked\r\n\r\n";
        for (qsizetype at = 0; at < body.size(); at += 7) {
            const QByteArray piece = body.mid(at, 7);
            out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        out += "0\r\n\r\n";
        socket->write(out);
    };
}

HostileSite::HostileSite(Hostile kind, Heartbeat &heartbeat) : m_heartbeat(heartbeat)
{
    const QByteArray linkPage = (u"<html>"_s + registeredLink() + u"</html>"_s).toUtf8();
    const QByteArray deleted = "<p style=\"color:#CCCCCC;\">\xe4\xba\xac</p>";
    switch (kind) {
    case Hostile::HugeBody:
        m_answer = answerWith(hugePage().toUtf8());
        break;
    case Hostile::InvalidUtf8:
        m_answer = answerWith("\xe6\x9c\xaa\xe5\xa4\x87\xe6\xa1\x88 \xff\xfe \xc3( \xe6\x9c.");
        break;
    case Hostile::InvalidGbk:
        m_answer =
            answerWith("\xce\xb4\xb1\xb8\xb0\xb8 \x81\x20 \xff \xce.", "text/html; charset=gbk");
        break;
    case Hostile::UnknownCharsetHeader:
        m_answer = answerWith(deleted, "text/html; charset=x-no-such-charset");
        break;
    case Hostile::UnknownCharsetMeta:
        m_answer = answerWith("<meta charset=\"x-no-such-charset\">" + deleted, "text/html");
        break;
    case Hostile::RedirectLoop:
        m_answer = [](QTcpSocket *socket) {
            socket->write("HTTP/1.1 302 Found\r\nLocation: /search/hostile.example\r\n"
                          "Content-Length: 0\r\n\r\n");
        };
        break;
    case Hostile::Chunked:
        m_answer = answerChunked(linkPage);
        break;
    case Hostile::Gzip:
        m_answer =
            answerWith(gzip(linkPage), "text/html; charset=utf-8", "Content-Encoding: gzip\r\n");
        break;
    case Hostile::BrokenGzip:
        // The gzip header, then bytes that are no compressed data.
        m_answer = answerWith(gzip(linkPage).first(10) + QByteArray(64, '\xff'),
                              "text/html; charset=utf-8", "Content-Encoding: gzip\r\n");
        break;
    case Hostile::GzipBomb:
        // 200 MB of blanks, far more than a fetch takes, that pack into a few hundred kilobytes.
        static_assert(200 * 1024 * 1024 > PageFetcher::kMaxBodyBytes);
        m_answer = answerWith(gzip(QByteArray(200 * 1024 * 1024, ' ')), "text/html; charset=utf-8",
                              "Content-Encoding: gzip\r\n");
        break;
    case Hostile::EndlessBody:
        // No length and no chunks: the body ends when the connection does, which is never.
        m_answer = [](QTcpSocket *socket) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                          "Connection: close\r\n\r\n");
            const QByteArray chunk(1024 * 1024, 'x');
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
                if (socket->bytesToWrite() < chunk.size())
                    socket->write(chunk);
            });
            socket->write(chunk);
        };
        break;
    case Hostile::ResetMidBody:
        m_answer = [](QTcpSocket *socket) {
            socket->write(head("text/html; charset=utf-8", 100000));
            socket->write(QByteArray(50000, 'x'));
            socket->flush();
            // Lingering for no time makes the close a reset (RST) instead of an orderly end.
            const linger abrupt{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt,
                         sizeof abrupt);
            socket->abort();
        };
        break;
    case Hostile::HeadersThenSilence:
        m_answer = [](QTcpSocket *socket) {
            socket->write(head("text/html; charset=utf-8", 1000) + "<html>");
        };
        break;
    case Hostile::CloseWithoutAnswer:
        m_answer = [](QTcpSocket *socket) {
            socket->disconnectFromHost();
        };
        break;
    }
    m_listener.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_listener, &QTcpServer::newConnection, [this] { accept(); });
}

} // namespace

Q_DECLARE_METATYPE(Hostile)

class TestHostileServers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void getBody_data();
    void getBody();
    void queryRow_data();
    void queryRow();
};

void TestHostileServers::getBody_data()
{
    QTest::addColumn<Hostile>("kind");
    // The text GetBody gives; empty when the program defines the case as no page.
    QTest::addColumn<QString>("page");
    // What the row looked up on this server holds afterwards. Without a page it keeps its old
    // number and "查询中".
    QTest::addColumn<QString>("bei");
    QTest::addColumn<QString>("zt");

    const QString done = u"查询完毕"_s;
    const QString noPage = u"查询中"_s;
    const QString old = u"旧结果"_s;
    const QString number = kNumber.toString();
    const QString linkPage = u"<html>"_s + registeredLink() + u"</html>"_s;
    const QString deleted = u"<p style=\"color:#CCCCCC;\">京</p>"_s;
    QTest::newRow("50 MB body") << Hostile::HugeBody << hugePage() << number << done;
    // Broken bytes become replacement characters; the rest is read as it is.
    QTest::newRow("bytes invalid in UTF-8")
        << Hostile::InvalidUtf8 << u"未备案 \ufffd\ufffd \ufffd( \ufffd\ufffd."_s << u"未备案"_s
        << done;
    QTest::newRow("bytes invalid in GBK")
        << Hostile::InvalidGbk << u"未备案 \ufffd  \ufffd \ufffd."_s << u"未备案"_s << done;
    // A charset nobody knows is passed over; the page is read as UTF-8.
    QTest::newRow("unknown charset in the header")
        << Hostile::UnknownCharsetHeader << deleted << u"备案已被删除"_s << done;
    QTest::newRow("unknown charset in the page")
        << Hostile::UnknownCharsetMeta << u"<meta charset=\"x-no-such-charset\">"_s + deleted
        << u"备案已被删除"_s << done;
    QTest::newRow("redirect loop") << Hostile::RedirectLoop << QString() << old << noPage;
    QTest::newRow("connection reset in the middle of the body")
        << Hostile::ResetMidBody << QString() << old << noPage;
    QTest::newRow("headers and then silence")
        << Hostile::HeadersThenSilence << QString() << old << noPage;
    QTest::newRow("chunked body") << Hostile::Chunked << linkPage << number << done;
    QTest::newRow("gzip-encoded body") << Hostile::Gzip << linkPage << number << done;
    // A body that cannot be unpacked is no page, not even the packed bytes as text; nor is one
    // that grows past the largest body a fetch takes.
    QTest::newRow("broken gzip body") << Hostile::BrokenGzip << QString() << old << noPage;
    QTest::newRow("gzip bomb") << Hostile::GzipBomb << QString() << old << noPage;
    QTest::newRow("body that never ends") << Hostile::EndlessBody << QString() << old << noPage;
    QTest::newRow("server closes without answering")
        << Hostile::CloseWithoutAnswer << QString() << old << noPage;
}

void TestHostileServers::getBody()
{
    QFETCH(Hostile, kind);
    QFETCH(QString, page);

    LocalHttpServer healthy;
    serveText(healthy, "/search/healthy.example", "healthy");
    healthy.start();
    PageFetcher fetcher;
    // Short, for the silent server; every other server keeps sending once it has started.
    fetcher.setIdleTimeout(1000);
    const QString healthyUrl = healthy.url(u"/search/healthy.example"_s);
    // The first fetch sets up what every later one shares (the network thread, its caches).
    QCOMPARE(fetcher.GetBody(healthyUrl), u"healthy"_s);
    const qint64 heapBefore = heapInUse();

    {
        Heartbeat heartbeat;
        const HostileSite site(kind, heartbeat);
        const QString body = fetcher.GetBody(site.url());
        QVERIFY2(body == page, qPrintable(difference(body, page)));
        QVERIFY(site.requests() >= 1);
        QVERIFY(heartbeat.ticks() >= 3);
        if (kind == Hostile::RedirectLoop)
            QVERIFY(site.requests() > 1);
    }

    // The program is still there and fetches the next page as before.
    QCOMPARE(fetcher.GetBody(healthyUrl), u"healthy"_s);
    // What the hostile answer took has been given back.
    const qint64 kept = heapInUse() - heapBefore;
    QVERIFY2(kept < 8 * 1024 * 1024, qPrintable(u"%1 bytes kept"_s.arg(kept)));
}

void TestHostileServers::queryRow_data()
{
    getBody_data();
}

void TestHostileServers::queryRow()
{
    QFETCH(Hostile, kind);
    QFETCH(QString, bei);
    QFETCH(QString, zt);

    Heartbeat heartbeat;
    const HostileSite site(kind, heartbeat);
    // The query of the selected row, as the popup menu starts it.
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.fetcher().setIdleTimeout(1000);
    form.model()->AppendRow(u"hostile.example");
    form.model()->setCell(1, Column::bei, u"旧结果");
    form.ListView1()->setCurrentIndex(form.model()->index(0, 1));
    const QString panel = form.s1()->panelText(2);

    form.menuEntry(u"cxym")->trigger();

    QVERIFY(heartbeat.ticks() >= 3);
    QCOMPARE(form.model()->cell(1, Column::bei), bei);
    QCOMPARE(form.model()->cell(1, Column::zt), zt);
    QCOMPARE(form.model()->cell(1, Column::ym), u"hostile.example"_s);
    // The window is as it was before the query, every control usable again.
    QCOMPARE(controlStates(form), QList<bool>(6, true));
    QCOMPARE(form.s1()->panelText(2), panel);
}

QTEST_MAIN(TestHostileServers)
#include "tst_hostileservers.moc"
