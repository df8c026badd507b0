// Lookups against a local HTTP server that answers at once, beside curl against the same server:
//   bench_lookup fetch    2,000 GetBody calls one after another, and curl fetching the same
//                         2,000 addresses in one process over one connection
//   bench_lookup client   for comparison: the same 2,000 fetches through a minimal HTTP/1.1
//                         client on a QTcpSocket in the main thread, waiting the same way
#include "BenchSupport.h"

#include "LocalHttpServer.h"
#include "lookup/PageFetcher.h"

#include <QApplication>
#include <QEventLoop>
#include <QTcpSocket>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace Bench;

namespace {

constexpr int kLookups = 2000;

// A small lookup page that holds a registration number.
std::string pageFor(const std::string &domain)
{
    return "<html><head><meta charset=\"utf-8\"><title>" + domain +
           "</title></head><body><table><tr><td>" + domain +
           "</td><td><a href=\"/detail/1\">粤ICP备2023000001号-1</a></td></tr></table>"
           "</body></html>";
}

struct LookupServer
{
    LocalHttpServer http;

    LookupServer()
    {
        // One connection for the whole run, as curl keeps it.
        http.server().set_keep_alive_max_count(1000000);
        http.server().Get(R"(/search/(.*))",
                          [](const httplib::Request &request, httplib::Response &response) {
                              // cpp-httplib compresses text/* answers for a client that accepts it
                              // (Qt asks for brotli, curl asks for nothing), and compressing costs
                              // the server more than the whole exchange. This type is sent as it is
                              // to both.
                              response.set_content(pageFor(request.matches[1].str()),
                                                   "application/octet-stream; charset=utf-8");
                          });
        http.start();
    }

    QString address(int i) const { return http.url(u"/search/"_s + domainAt(i)); }
};

double timeCurl(const LookupServer &server)
{
    QStringList addresses;
    for (int i = 0; i < kLookups; ++i)
        addresses.append(server.address(i));
    return Bench::timeCurl(addresses);
}

int fetch()
{
    LookupServer server;
    PageFetcher fetcher;
    // One lookup first, so that both sides start with the server warm.
    if (fetcher.GetBody(server.address(0)).isEmpty())
        return 1;
    const double start = nowMs();
    for (int i = 0; i < kLookups; ++i) {
        if (fetcher.GetBody(server.address(i)).isEmpty()) {
            std::fprintf(stderr, "lookup %d got no page\n", i);
            return 1;
        }
    }
    report("fetch_ms", nowMs() - start);
    report("fetch_curl_ms", timeCurl(server));
    return 0;
}

// Only what a comparison needs: one kept-alive connection, GET, a body of Content-Length bytes.
class MinimalClient
{
public:
    QByteArray get(quint16 port, const QByteArray &path)
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState) {
            m_socket.connectToHost(u"127.0.0.1"_s, port);
            if (!m_socket.waitForConnected(5000))
                return {};
            m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        }
        m_socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray buffer;
        QEventLoop loop;
        qsizetype bodyStart = -1, length = -1;
        const auto take = [&] {
            buffer += m_socket.readAll();
            if (bodyStart < 0) {
                const qsizetype end = buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                bodyStart = end + 4;
                const qsizetype at = buffer.toLower().indexOf("content-length:");
                length = at < 0 ? 0
                                : buffer.mid(at + 15, buffer.indexOf('\r', at) - at - 15)
                                      .trimmed()
                                      .toLongLong();
            }
            if (buffer.size() - bodyStart >= length)
                loop.quit();
        };
        const auto connection = QObject::connect(&m_socket, &QTcpSocket::readyRead, take);
        loop.exec();
        QObject::disconnect(connection);
        return buffer.mid(bodyStart, length);
    }

private:
    QTcpSocket m_socket;
};

int minimalClient()
{
    LookupServer server;
    MinimalClient client;
    const auto path = [](int i) {
        return (u"/search/"_s + domainAt(i)).toUtf8();
    };
    if (client.get(server.http.port(), path(0)).isEmpty())
        return 1;
    const double start = nowMs();
    for (int i = 0; i < kLookups; ++i) {
        if (client.get(server.http.port(), path(i)).isEmpty())
            return 1;
    }
    report("client_ms", nowMs() - start);
    report("client_curl_ms", timeCurl(server));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString command = app.arguments().value(1);
    if (command == u"fetch")
        return fetch();
    if (command == u"client")
        return minimalClient();
    std::fprintf(stderr, "usage: bench_lookup fetch|client\n");
    return 2;
}
