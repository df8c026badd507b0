/*
 * Runs PageFetcher against real local servers and checks both ways of using it. GetBody waits for
 * a page while events keep running and returns its text, or empty text. startFetch instead calls
 * back later with a FetchResult holding the page, the reason when there is none, the HTTP status
 * and the Retry-After wait. The servers are LocalHttpServer routes, a raw QTcpServer that resets
 * mid-body, and RequestLineServer, which records request lines. Gates hold answers back until
 * opened, so a test can cancel, abort or nest fetches while a request waits, and time limit and
 * body cap are shrunk per test to keep failures quick.
 */
#include "Gzip.h"
#include "LocalHttpServer.h"
#include "RequestLineServer.h"
#include "lookup/PageFetcher.h"

#include <QDateTime>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <optional>

#include <sys/socket.h>

using namespace Qt::StringLiterals;

namespace {

std::string bytes(const QByteArray &data)
{
    return data.toStdString();
}

// Starts a fetch and waits for what it brings.
FetchResult fetchNow(PageFetcher &fetcher, const QString &url)
{
    // The optional tells "not called yet" apart from a result that may itself hold no page.
    std::optional<FetchResult> result;
    fetcher.startFetch(url, [&result](const FetchResult &fetched) { result = fetched; });
    // qWaitFor keeps events running for up to 20 seconds. If the callback has not come by then, a
    // default FetchResult is returned, which the caller's comparisons then reject.
    if (!QTest::qWaitFor([&result] { return result.has_value(); }, 20000))
        return {};
    return *result;
}

// An HTTP date `seconds` from now, in one of the three forms HTTP allows.
enum class DateForm { Imf, Rfc850, Asctime };

QByteArray httpDate(qint64 seconds, DateForm form)
{
    // UTC and the C locale keep day and month names in English whatever the machine's settings
    // are.
    const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(seconds);
    const QLocale c = QLocale::c();
    switch (form) {
    case DateForm::Imf:
        return c.toString(when, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1();
    case DateForm::Rfc850:
        // The RFC 850 form uses the full day name and a two-digit year.
        return c.toString(when, u"dddd, dd-MMM-yy hh:mm:ss 'GMT'"_s).toLatin1();
    // asctime pads the day with a blank, not a zero: the 4th of March 2021 gives "Thu Mar  4
    // 10:11:12 2021".
    case DateForm::Asctime:
        return (c.toString(when, u"ddd MMM "_s) +
                QString::number(when.date().day()).rightJustified(2, u' ') +
                c.toString(when, u" hh:mm:ss yyyy"_s))
            .toLatin1();
    }
    // Reached only for a value outside the three forms.
    return {};
}

// A server that answers every request by writing part of the promised body and then resetting
// the connection.
class ResettingServer
{
public:
    ResettingServer()
    {
        // Port 0 lets the system pick a free port, which url() reads back.
        m_listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_listener, &QTcpServer::newConnection, &m_listener, [this] {
            // Takes every waiting connection, since one signal can stand for several.
            while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // Nothing is sent until a read holds the blank line that ends the request
                    // headers.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // 900 bytes are promised but only 500 are sent, so the client is in the middle
                    // of the body when the reset arrives.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                  "Content-Length: 900\r\n\r\n" +
                                  QByteArray(500, 'x'));
                    socket->flush();
                    // Lingering for no time makes the close a reset instead of an orderly end.
                    const linger abrupt{1, 0};
                    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt,
                                 sizeof abrupt);
                    // abort closes at once, and with the zero linger set above the close goes out
                    // as a reset.
                    socket->abort();
                    socket->deleteLater();
                });
            }
        });
    }
    QString url() const { return u"http://127.0.0.1:%1/page"_s.arg(m_listener.serverPort()); }

private:
    QTcpServer m_listener;
};

// Each value is one way for a fetch to end without a page; eachReasonForReal maps each one to an
// address that causes it.
enum class Failure {
    SilentServer,
    RefusedPort,
    ResetMidAnswer,
    CutMidAnswer,
    TooLarge,
    PackedTooLarge,
    RedirectLoop,
    UnknownHost,
    EmptyBody,
    UnsendableAddress,
};

} // namespace

class TestPageFetcher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void errorStatusKeepsBody_data();
    void errorStatusKeepsBody();
    void emptyBodyGivesEmptyText();
    void decodesByCharset_data();
    void decodesByCharset();
    void sendsIfModifiedSinceZero();
    void sendsTheAddressAsWritten_data();
    void sendsTheAddressAsWritten();
    void followsRedirects();
    void carriesNoCookies();
    void silentServerEndsAtTimeLimit();
    void refusedPortGivesEmptyText();
    void truncatedAnswerGivesEmptyText();
    void abortAllEndsWaitingFetch();
    void reentrantCallDuringWait();
    void severalFetchesInFlight();
    void cancelledFetchRunsNoDone();
    void startedFetchesShareTheTimeLimit();
    void eachReasonForReal_data();
    void eachReasonForReal();
    void bodyCapIsTheLargestPage_data();
    void bodyCapIsTheLargestPage();
    void readsRetryAfter_data();
    void readsRetryAfter();
    void retryAfterOfTheLastAnswerOnly();
};

void TestPageFetcher::errorStatusKeepsBody_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("400 bad request") << 400;
    QTest::newRow("403 forbidden") << 403;
    QTest::newRow("404 not found") << 404;
    QTest::newRow("418 unusual client error") << 418;
    QTest::newRow("500 server error") << 500;
    QTest::newRow("503 unavailable") << 503;
    QTest::newRow("599 unusual server error") << 599;
}

// An error status is not a failure: GetBody still returns the decoded body.
void TestPageFetcher::errorStatusKeepsBody()
{
    QFETCH(int, status);
    LocalHttpServer server;
    server.server().Get("/page", [status](const httplib::Request &, httplib::Response &res) {
        res.status = status;
        res.set_content(bytes(u"<p>出错了 %1</p>"_s.arg(status).toUtf8()),
                        "text/html; charset=utf-8");
    });
    server.start();

    PageFetcher fetcher;
    QCOMPARE(fetcher.GetBody(server.url(u"/page"_s)), u"<p>出错了 %1</p>"_s.arg(status));
}

// An empty body is not a page (EmptyAnswer in eachReasonForReal), so GetBody gives empty text, the
// same as for any failure.
void TestPageFetcher::emptyBodyGivesEmptyText()
{
    LocalHttpServer server;
    server.server().Get("/empty", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("", "text/html");
    });
    server.start();

    PageFetcher fetcher;
    const QString body = fetcher.GetBody(server.url(u"/empty"_s));
    QVERIFY(body.isEmpty());
}

// The rows show the order of decisions: a byte-order mark first, then a header charset the fetcher
// knows, then a meta tag, and UTF-8 when none of these says anything.
void TestPageFetcher::decodesByCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    // "备案号" and "未备案" in GBK (GB18030 has the same bytes for them).
    const QByteArray gbkNumber = QByteArray::fromHex("b1b8b0b8bac5");
    const QByteArray gbkNone = QByteArray::fromHex("ceb4b1b8b0b8");

    QTest::newRow("GBK page declared by meta charset")
        << QByteArray("text/html")
        << QByteArray("<html><head><meta charset=\"gbk\"></head><body>") + gbkNone +
               "</body></html>"
        << u"<html><head><meta charset=\"gbk\"></head><body>未备案</body></html>"_s;
    QTest::newRow("GBK page declared by http-equiv meta")
        << QByteArray("text/html")
        << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">") +
               gbkNumber
        << u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">备案号"_s;
    QTest::newRow("UTF-8 page declared by header")
        << QByteArray("text/html; charset=UTF-8") << u"<p>备案号：京ICP备1号</p>"_s.toUtf8()
        << u"<p>备案号：京ICP备1号</p>"_s;
    QTest::newRow("GB18030 page declared by header")
        << QByteArray("text/html; charset=GB18030") << gbkNumber << u"备案号"_s;
    QTest::newRow("quoted header charset")
        << QByteArray("text/html; charset=\"gbk\"") << gbkNumber << u"备案号"_s;
    // The body is UTF-8 although its meta tag says gbk, because the header charset decides.
    QTest::newRow("header charset wins over meta")
        << QByteArray("text/html; charset=utf-8")
        << QByteArray("<meta charset=\"gbk\">") + u"未备案"_s.toUtf8()
        << u"<meta charset=\"gbk\">未备案"_s;
    // Sites that say gb2312 routinely send characters only GBK has; browsers read such pages
    // as GBK, and so do we. 朱镕基: 镕 is outside GB2312.
    QTest::newRow("gb2312 label with a GBK-only character")
        << QByteArray("text/html; charset=gb2312") << QByteArray::fromHex("d6ece946bbf9")
        << u"朱镕基"_s;
    QTest::newRow("gb2312 meta with a GBK-only character")
        << QByteArray("text/html")
        << QByteArray("<meta charset=\"gb2312\">") + QByteArray::fromHex("d6ece946bbf9")
        << u"<meta charset=\"gb2312\">朱镕基"_s;
    // text/plain with no charset and no meta tag is read as UTF-8.
    QTest::newRow("nothing declared reads as UTF-8")
        << QByteArray("text/plain") << u"duda:V1.1|未备案"_s.toUtf8() << u"duda:V1.1|未备案"_s;
    // A byte-order mark decides before the header and the meta tag, as in browsers.
    QTest::newRow("UTF-8 mark wins over a gbk header")
        << QByteArray("text/html; charset=gbk") << "\xef\xbb\xbf" + u"<p>未备案</p>"_s.toUtf8()
        << u"<p>未备案</p>"_s;
    QTest::newRow("UTF-8 mark wins over a gbk meta")
        << QByteArray("text/html") << "\xef\xbb\xbf" + u"<meta charset=\"gbk\">备案号"_s.toUtf8()
        << u"<meta charset=\"gbk\">备案号"_s;
    QTest::newRow("UTF-16 LE mark wins over a utf-8 header")
        << QByteArray("text/html; charset=utf-8") << QByteArray::fromHex("fffe2a67075948684100")
        << u"未备案A"_s;
    QTest::newRow("UTF-16 BE mark wins over a gbk header")
        << QByteArray("text/html; charset=gbk") << QByteArray::fromHex("feff672a5907684800410042")
        << u"未备案AB"_s;
    // An unknown header charset is ignored, and the meta tag decides.
    QTest::newRow("unknown header charset falls back to meta")
        << QByteArray("text/html; charset=no-such-charset")
        << QByteArray("<meta charset=\"gbk\">") + gbkNone << u"<meta charset=\"gbk\">未备案"_s;
}

void TestPageFetcher::decodesByCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    LocalHttpServer server;
    server.server().Get("/page", [&](const httplib::Request &, httplib::Response &res) {
        // The content type goes out exactly as the row gives it, with the raw bytes as the body.
        res.set_content(bytes(body), contentType.constData());
    });
    server.start();

    PageFetcher fetcher;
    QCOMPARE(fetcher.GetBody(server.url(u"/page"_s)), text);
}

// The handler echoes the method and the If-Modified-Since value in brackets, or "none" when the
// header is absent. "GET [0]" shows that the fetcher sends GET with the value 0.
void TestPageFetcher::sendsIfModifiedSinceZero()
{
    LocalHttpServer server;
    server.server().Get("/echo", [](const httplib::Request &req, httplib::Response &res) {
        const std::string header = req.has_header("If-Modified-Since")
                                       ? "[" + req.get_header_value("If-Modified-Since") + "]"
                                       : "none";
        res.set_content(req.method + " " + header, "text/plain");
    });
    server.start();

    PageFetcher fetcher;
    QCOMPARE(fetcher.GetBody(server.url(u"/echo"_s)), u"GET [0]"_s);
}

void TestPageFetcher::sendsTheAddressAsWritten_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("target");

    // Only what cannot stand in a request target is escaped; everything else is sent as it is.
    QTest::newRow("# is sent, escaped") << u"/search/a#b"_s << QByteArray("/search/a%23b");
    // Dot segments reach the server unchanged.
    QTest::newRow("../ is not resolved") << u"/search/../x"_s << QByteArray("/search/../x");
    QTest::newRow("./ is not resolved") << u"/search/./x"_s << QByteArray("/search/./x");
    QTest::newRow("an escape is not decoded") << u"/search/a%41b"_s << QByteArray("/search/a%41b");
    // An escape already in the address is passed through, hex case included.
    QTest::newRow("a lower-case escape keeps its case")
        << u"/search/a%2fb"_s << QByteArray("/search/a%2fb");
    QTest::newRow("a blank is escaped") << u"/search/a b"_s << QByteArray("/search/a%20b");
    // Non-ASCII text is sent as its UTF-8 bytes, percent-escaped with upper-case hex.
    QTest::newRow("Chinese as UTF-8 bytes")
        << u"/search/例子.cn"_s << QByteArray("/search/%E4%BE%8B%E5%AD%90.cn");
    QTest::newRow("? stays") << u"/search/a?b"_s << QByteArray("/search/a?b");
    // The literal is split after \x01 so that c is not read as a further hex digit of that escape.
    QTest::newRow("control characters are escaped") << u"/search/a\tb\x01"
                                                       "c\x7f"_s
                                                    << QByteArray("/search/a%09b%01c%7F");
    QTest::newRow("case and other marks stay")
        << u"/search/Ab.Example\\{x}|\"'"_s << QByteArray("/search/Ab.Example\\{x}|\"'");
    // A trailing blank is kept and escaped, not trimmed.
    QTest::newRow("trailing blank") << u"/search/a.com "_s << QByteArray("/search/a.com%20");
}

void TestPageFetcher::sendsTheAddressAsWritten()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, target);
    RequestLineServer server(u"<p>未备案</p>"_s.toUtf8());

    PageFetcher fetcher;
    QCOMPARE(fetcher.GetBody(u"http://"_s + server.host() + path), u"<p>未备案</p>"_s);
    // Exactly one request line shows that the fetch is sent once, with its target unchanged.
    QCOMPARE(server.requestLines(), QList<QByteArray>{"GET " + target + " HTTP/1.1"});
}

// Two hops, a 301 and then a 302, are followed to the final page.
void TestPageFetcher::followsRedirects()
{
    LocalHttpServer server;
    server.server().Get("/old", [](const httplib::Request &, httplib::Response &res) {
        res.set_redirect("/middle", 301);
    });
    server.server().Get("/middle", [](const httplib::Request &, httplib::Response &res) {
        res.set_redirect("/new", 302);
    });
    server.server().Get("/new", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("moved here", "text/plain");
    });
    server.start();

    PageFetcher fetcher;
    QCOMPARE(fetcher.GetBody(server.url(u"/old"_s)), u"moved here"_s);
}

// A Set-Cookie answer must not lead the same fetcher to send a Cookie header. get_header_value
// gives an empty string when the header is absent, hence "cookie=[]".
void TestPageFetcher::carriesNoCookies()
{
    LocalHttpServer server;
    server.server().Get("/set", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Set-Cookie", "visit=1; Path=/");
        res.set_content("set", "text/plain");
    });
    server.server().Get("/echo", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content("cookie=[" + req.get_header_value("Cookie") + "]", "text/plain");
    });
    server.start();

    PageFetcher fetcher;
    QCOMPARE(fetcher.GetBody(server.url(u"/set"_s)), u"set"_s);
    QCOMPARE(fetcher.GetBody(server.url(u"/echo"_s)), u"cookie=[]"_s);
}

// The gate is never opened, so the server holds the request and sends nothing.
void TestPageFetcher::silentServerEndsAtTimeLimit()
{
    LocalHttpServer server;
    const auto gate = server.addGate();
    serveText(server, "/silent", "too late", gate);
    server.start();

    PageFetcher fetcher;
    // A fetch that gets no data for 30 seconds ends.
    QCOMPARE(fetcher.idleTimeout(), 30000);
    // Cut to 300 ms so the test does not wait out the default.
    fetcher.setIdleTimeout(300);
    const QString body = fetcher.GetBody(server.url(u"/silent"_s));
    QVERIFY(body.isEmpty());
    // The request did reach the server: it was the time limit that ended the fetch.
    QCOMPARE(gate->arrivals(), 1);
}

// A connection nothing accepts ends GetBody with empty text, like the Refused row of
// eachReasonForReal.
void TestPageFetcher::refusedPortGivesEmptyText()
{
    PageFetcher fetcher;
    const QString body =
        fetcher.GetBody(u"http://127.0.0.1:%1/version/main.txt"_s.arg(unusedLoopbackPort()));
    QVERIFY(body.isEmpty());
}

void TestPageFetcher::truncatedAnswerGivesEmptyText()
{
    // The connection drops before the promised body has arrived: no complete page.
    LocalHttpServer server;
    server.server().Get("/cut", [](const httplib::Request &, httplib::Response &res) {
        // The provider writes 7 of the 1000 promised bytes and returns false, which makes the
        // server drop the connection.
        res.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink &sink) {
            sink.write("partial", 7);
            return false;
        });
    });
    server.start();

    PageFetcher fetcher;
    const QString body = fetcher.GetBody(server.url(u"/cut"_s));
    QVERIFY(body.isEmpty());
}

void TestPageFetcher::abortAllEndsWaitingFetch()
{
    LocalHttpServer server;
    const auto gate = server.addGate();
    serveText(server, "/held", "held page", gate);
    server.start();

    PageFetcher fetcher;
    // Once the held request has reached the server, abortAll ends the fetch GetBody is waiting on,
    // and GetBody returns empty text.
    whenArrived(gate, this, [&] { fetcher.abortAll(); });
    const QString body = fetcher.GetBody(server.url(u"/held"_s));
    QVERIFY(body.isEmpty());
    QCOMPARE(gate->arrivals(), 1);
}

void TestPageFetcher::reentrantCallDuringWait()
{
    LocalHttpServer server;
    const auto outerGate = server.addGate();
    const auto innerGate = server.addGate();
    serveText(server, "/outer", "外层", outerGate, "text/plain; charset=utf-8");
    serveText(server, "/inner", "内层", innerGate, "text/plain; charset=utf-8");
    server.start();

    PageFetcher fetcher;
    QString inner;
    bool innerReturned = false;
    bool outerReleased = false;
    // A handler that runs during the outer wait fetches a page of its own. The outer page is
    // let through first, while the inner call still waits; then the inner one.
    QTimer releaser;
    releaser.setInterval(5);
    connect(&releaser, &QTimer::timeout, this, [&] {
        // The releaser waits until both requests have arrived. On one tick it lets the outer
        // answer through and on a later tick the inner one, so the outer answer lands while the
        // inner call is still waiting.
        if (outerGate->arrivals() == 0 || innerGate->arrivals() == 0)
            return;
        if (!outerReleased) {
            outerGate->open();
            outerReleased = true;
        } else {
            innerGate->open();
            releaser.stop();
        }
    });
    // A zero-time single shot runs while the outer GetBody waits, which shows that GetBody keeps
    // handling events; inside it a second GetBody starts.
    QTimer::singleShot(0, this, [&] {
        // The inner fetch starts only after the outer request is at the server.
        QTRY_VERIFY(outerGate->arrivals() > 0);
        releaser.start();
        inner = fetcher.GetBody(server.url(u"/inner"_s));
        innerReturned = true;
    });

    const QString outer = fetcher.GetBody(server.url(u"/outer"_s));
    // The outer call returns only after the nested call has returned, and each call got its own
    // page.
    QVERIFY(innerReturned);
    QCOMPARE(inner, u"内层"_s);
    QCOMPARE(outer, u"外层"_s);
}

void TestPageFetcher::severalFetchesInFlight()
{
    LocalHttpServer server;
    const auto gate = server.addGate();
    server.server().Get(R"(/page/(\d+))",
                        [gate](const httplib::Request &request, httplib::Response &response) {
                            // Every handler goes through the gate, so no answer leaves before
                            // open().
                            gate->pass();
                            response.set_content("<p>第" + request.matches[1].str() + "页</p>",
                                                 "text/html; charset=utf-8");
                        });
    server.start();

    PageFetcher fetcher;
    QStringList pages;
    for (int i = 1; i <= 3; ++i) {
        fetcher.startFetch(server.url(u"/page/%1"_s.arg(i)),
                           [&pages](const FetchResult &result) { pages.append(result.page); });
    }
    // Never answered from inside the call that starts a fetch.
    QVERIFY(pages.isEmpty());
    // Three fetches are started and none has finished.
    QCOMPARE(fetcher.fetchesInFlight(), 3);
    // All three are at the server at the same time, before any of them is answered.
    QTRY_COMPARE(gate->arrivals(), 3);
    QVERIFY(pages.isEmpty());
    gate->open();
    QTRY_COMPARE(pages.size(), 3);
    pages.sort();
    QCOMPARE(pages, (QStringList{u"<p>第1页</p>"_s, u"<p>第2页</p>"_s, u"<p>第3页</p>"_s}));
    QCOMPARE(fetcher.fetchesInFlight(), 0);
}

void TestPageFetcher::cancelledFetchRunsNoDone()
{
    LocalHttpServer server;
    const auto gate = server.addGate();
    serveText(server, "/held", "held page", gate);
    serveText(server, "/free", "free page");
    server.start();

    PageFetcher fetcher;
    int heldDone = 0;
    int badDone = 0;
    QString free;
    const PageFetcher::FetchId held =
        fetcher.startFetch(server.url(u"/held"_s), [&](const FetchResult &) { ++heldDone; });
    // An address that cannot be sent is cancelled like any other fetch.
    const PageFetcher::FetchId bad =
        fetcher.startFetch(QString(), [&](const FetchResult &) { ++badDone; });
    // Cancelled right after startFetch: since results never come from inside startFetch, the empty
    // address's failure has not been delivered yet, and after the cancel it never is.
    fetcher.cancelFetch(bad);
    fetcher.startFetch(server.url(u"/free"_s),
                       [&](const FetchResult &result) { free = result.page; });
    QTRY_COMPARE(gate->arrivals(), 1);
    // Cancelled after the request has reached the server, while its answer is still held.
    fetcher.cancelFetch(held);
    QTRY_COMPARE(free, u"free page"_s);
    gate->open();
    // The held answer comes and goes unread; a later fetch still works.
    QCOMPARE(fetcher.GetBody(server.url(u"/free"_s)), u"free page"_s);
    // Neither cancelled callback ran, and nothing is left in flight.
    QCOMPARE(heldDone, 0);
    QCOMPARE(badDone, 0);
    QCOMPARE(fetcher.fetchesInFlight(), 0);
}

// Both fetches hit the same silent route. Each ends at the 200 ms limit with an empty page, and
// both callbacks run.
void TestPageFetcher::startedFetchesShareTheTimeLimit()
{
    LocalHttpServer server;
    const auto gate = server.addGate();
    serveText(server, "/silent", "too late", gate);
    server.start();

    PageFetcher fetcher;
    fetcher.setIdleTimeout(200);
    QStringList pages;
    for (int i = 0; i < 2; ++i) {
        fetcher.startFetch(server.url(u"/silent"_s),
                           [&pages](const FetchResult &result) { pages.append(result.page); });
    }
    QTRY_COMPARE(pages.size(), 2);
    QCOMPARE(pages, (QStringList{QString(), QString()}));
    QCOMPARE(gate->arrivals(), 2);
    QCOMPARE(fetcher.fetchesInFlight(), 0);
}

void TestPageFetcher::eachReasonForReal_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<NoPageReason>("reason");
    QTest::addColumn<int>("httpStatus");
    QTest::newRow("silent server: time-out")
        << Failure::SilentServer << NoPageReason::TimedOut << 0;
    QTest::newRow("nothing listens: refused") << Failure::RefusedPort << NoPageReason::Refused << 0;
    QTest::newRow("reset in the body: connection cut")
        << Failure::ResetMidAnswer << NoPageReason::ConnectionCut << 200;
    QTest::newRow("closed in the body: connection cut")
        << Failure::CutMidAnswer << NoPageReason::ConnectionCut << 200;
    QTest::newRow("past the cap: too large") << Failure::TooLarge << NoPageReason::TooLarge << 200;
    QTest::newRow("unpacked past the cap: too large")
        << Failure::PackedTooLarge << NoPageReason::TooLarge << 200;
    QTest::newRow("redirect loop: too many redirects")
        << Failure::RedirectLoop << NoPageReason::TooManyRedirects << 302;
    QTest::newRow(".invalid host: name not resolved")
        << Failure::UnknownHost << NoPageReason::NameNotResolved << 0;
    QTest::newRow("empty body: empty answer")
        << Failure::EmptyBody << NoPageReason::EmptyAnswer << 200;
    QTest::newRow("no address: bad address")
        << Failure::UnsendableAddress << NoPageReason::BadAddress << 0;
}

void TestPageFetcher::eachReasonForReal()
{
    QFETCH(Failure, failure);
    QFETCH(NoPageReason, reason);
    QFETCH(int, httpStatus);

    // Small enough that /large, one byte over, and /packed, once unpacked, both exceed it.
    constexpr qsizetype kCap = 1000;
    LocalHttpServer server;
    const auto gate = server.addGate();
    serveText(server, "/silent", "too late", gate);
    serveText(server, "/large", std::string(kCap + 1, 'x'));
    serveText(server, "/empty", "");
    server.server().Get("/packed", [](const httplib::Request &, httplib::Response &res) {
        // Small on the wire, a hundred times the cap unpacked.
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bytes(gzip(QByteArray(100 * kCap, ' '))), "text/html");
    });
    server.server().Get("/cut", [](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(1000, "text/plain", [](size_t, size_t, httplib::DataSink &sink) {
            sink.write("partial", 7);
            return false;
        });
    });
    server.server().Get("/loop", [](const httplib::Request &, httplib::Response &res) {
        // Redirects to itself without end; the 302 of the last answer is what httpStatus reports.
        res.set_redirect("/loop", 302);
    });
    server.start();
    ResettingServer resetting;

    // The address for each failure; the empty QString is the address that cannot be sent.
    const QHash<Failure, QString> urls{
        {Failure::SilentServer, server.url(u"/silent"_s)},
        {Failure::RefusedPort, u"http://127.0.0.1:%1/"_s.arg(unusedLoopbackPort())},
        {Failure::ResetMidAnswer, resetting.url()},
        {Failure::CutMidAnswer, server.url(u"/cut"_s)},
        {Failure::TooLarge, server.url(u"/large"_s)},
        {Failure::PackedTooLarge, server.url(u"/packed"_s)},
        {Failure::RedirectLoop, server.url(u"/loop"_s)},
        {Failure::UnknownHost, u"http://no-such-host.invalid/search/a.example"_s},
        {Failure::EmptyBody, server.url(u"/empty"_s)},
        {Failure::UnsendableAddress, QString()},
    };

    PageFetcher fetcher;
    fetcher.setIdleTimeout(300);
    fetcher.setMaxBodyBytes(kCap);
    const FetchResult result = fetchNow(fetcher, urls.value(failure));
    QVERIFY(!result.hasPage());
    QCOMPARE(result.reason, reason);
    // httpStatus is 0 when no answer arrived and the last answer's status otherwise, 200 even for
    // the cut and oversized bodies.
    QCOMPARE(result.httpStatus, httpStatus);
    // Every failure leaves nothing in flight.
    QCOMPARE(fetcher.fetchesInFlight(), 0);
}

// The cap is inclusive: 1000 bytes pass a cap of 1000 and 1001 do not, and the default cap admits
// a 3 MiB page.
void TestPageFetcher::bodyCapIsTheLargestPage_data()
{
    QTest::addColumn<qsizetype>("cap");
    QTest::addColumn<qsizetype>("bodySize");
    QTest::addColumn<bool>("page");
    QTest::newRow("exactly the cap") << qsizetype(1000) << qsizetype(1000) << true;
    QTest::newRow("one byte over") << qsizetype(1000) << qsizetype(1001) << false;
    QTest::newRow("default cap, a large page")
        << PageFetcher::kMaxBodyBytes << qsizetype(3 * 1024 * 1024) << true;
}

void TestPageFetcher::bodyCapIsTheLargestPage()
{
    QFETCH(qsizetype, cap);
    QFETCH(qsizetype, bodySize);
    QFETCH(bool, page);
    LocalHttpServer server;
    serveText(server, "/page", std::string(size_t(bodySize), 'x'));
    server.start();

    PageFetcher fetcher;
    // Checks the default before the row's cap replaces it.
    QCOMPARE(fetcher.maxBodyBytes(), PageFetcher::kMaxBodyBytes);
    fetcher.setMaxBodyBytes(cap);
    const FetchResult result = fetchNow(fetcher, server.url(u"/page"_s));
    QCOMPARE(result.hasPage(), page);
    if (page)
        QCOMPARE(result.page.size(), bodySize);
    else
        QCOMPARE(result.reason, NoPageReason::TooLarge);
}

// -1 stands for no usable wait. Anything longer than ten minutes, including a number too big for
// any integer or a date a day ahead, comes out as 600000 ms.
void TestPageFetcher::readsRetryAfter_data()
{
    QTest::addColumn<QByteArray>("header");
    // The wait read, in milliseconds: a date is written in whole seconds and read a moment
    // later, so it may come out up to two seconds short.
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");

    // A null QByteArray means the handler sends no header, through the isNull check below; "0" is
    // not null and gives a wait of 0.
    QTest::newRow("none") << QByteArray() << -1 << -1;
    QTest::newRow("seconds") << QByteArray("5") << 5000 << 5000;
    QTest::newRow("zero seconds") << QByteArray("0") << 0 << 0;
    QTest::newRow("ten minutes") << QByteArray("600") << 600000 << 600000;
    QTest::newRow("more than ten minutes") << QByteArray("3600") << 600000 << 600000;
    QTest::newRow("more seconds than any integer")
        << QByteArray("99999999999999999999999") << 600000 << 600000;
    QTest::newRow("date two minutes ahead") << httpDate(120, DateForm::Imf) << 118000 << 120000;
    QTest::newRow("RFC 850 date two minutes ahead")
        << httpDate(120, DateForm::Rfc850) << 118000 << 120000;
    QTest::newRow("asctime date two minutes ahead")
        << httpDate(120, DateForm::Asctime) << 118000 << 120000;
    QTest::newRow("date a day ahead") << httpDate(86400, DateForm::Imf) << 600000 << 600000;
    // A date that has passed gives 0, not -1.
    QTest::newRow("date that has passed") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << 0 << 0;
    // Only whole non-negative seconds are read; a sign, a fraction or words give -1.
    QTest::newRow("negative seconds") << QByteArray("-5") << -1 << -1;
    QTest::newRow("fraction of seconds") << QByteArray("1.5") << -1 << -1;
    QTest::newRow("words") << QByteArray("later please") << -1 << -1;
}

void TestPageFetcher::readsRetryAfter()
{
    QFETCH(QByteArray, header);
    QFETCH(int, least);
    QFETCH(int, most);
    LocalHttpServer server;
    server.server().Get("/busy", [header](const httplib::Request &, httplib::Response &res) {
        res.status = 503;
        if (!header.isNull())
            res.set_header("Retry-After", bytes(header));
        res.set_content("<p>稍后再试</p>", "text/html; charset=utf-8");
    });
    server.start();

    PageFetcher fetcher;
    const FetchResult result = fetchNow(fetcher, server.url(u"/busy"_s));
    // The 503 status is reported alongside the page.
    QCOMPARE(result.httpStatus, 503);
    // The answer stays a page: whether a refusal counts as one is the caller's choice.
    QCOMPARE(result.page, u"<p>稍后再试</p>"_s);
    // On failure the message prints the wait that was read.
    QVERIFY2(result.retryAfterMs >= least && result.retryAfterMs <= most,
             qPrintable(QString::number(result.retryAfterMs)));
}

void TestPageFetcher::retryAfterOfTheLastAnswerOnly()
{
    // A redirect that asks for a wait, to a page that does not: the wait belongs to the
    // answer left behind.
    LocalHttpServer server;
    server.server().Get("/old", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Retry-After", "30");
        res.set_redirect("/new", 302);
    });
    server.server().Get("/new", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("here", "text/plain");
    });
    server.server().Get("/busy", [](const httplib::Request &, httplib::Response &res) {
        res.status = 429;
        res.set_header("retry-after", "7");
        res.set_content("slow down", "text/plain");
    });
    server.start();

    PageFetcher fetcher;
    const FetchResult moved = fetchNow(fetcher, server.url(u"/old"_s));
    QCOMPARE(moved.page, u"here"_s);
    QCOMPARE(moved.retryAfterMs, -1);
    // The header's name is read in any case.
    QCOMPARE(fetchNow(fetcher, server.url(u"/busy"_s)).retryAfterMs, 7000);
}

QTEST_MAIN(TestPageFetcher)
#include "tst_pagefetcher.moc"
