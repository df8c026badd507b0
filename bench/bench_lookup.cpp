// Lookups against a local HTTP server that answers at once, beside curl against the same server:
//   bench_lookup fetch    2,000 GetBody calls one after another, and curl fetching the same
//                         2,000 addresses in one process over one connection
#include "BenchSupport.h"

#include "LocalHttpServer.h"
#include "lookup/PageFetcher.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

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

// curl fetching every address in one process; it keeps its one connection open throughout.
double timeCurl(const LookupServer &server)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(u"curl.cfg"_s));
    if (!config.open(QIODevice::WriteOnly))
        return -1;
    for (int i = 0; i < kLookups; ++i) {
        config.write("url = \"" + server.address(i).toUtf8() + "\"\noutput = \"/dev/null\"\n");
    }
    config.close();
    return timeProgram(u"curl"_s, {u"--silent"_s, u"--fail"_s, u"--config"_s, config.fileName()});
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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString command = app.arguments().value(1);
    if (command == u"fetch")
        return fetch();
    std::fprintf(stderr, "usage: bench_lookup fetch\n");
    return 2;
}
