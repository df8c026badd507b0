// A small registration lookup site and update server on the loopback interface, for trying the
// program without a real service (scripts/demo.sh starts it):
//   beian-demo-site
// Prints "port N" once it listens on 127.0.0.1:N, then serves until it is stopped:
//   /version/main.txt   the version file, saying that this version is current;
//   /search/<domain>    a lookup page, one per verdict for the demo domains below; any other
//                       domain gets a page that the program cannot read ("未知").
// "no-answer.example" never gets an answer, so the program's time limit shows.
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

std::string page(const std::string &domain, const std::string &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + domain +
           " 的备案信息 - 演示站点</title></head><body><h1>" + domain + "</h1>" + body +
           "</body></html>";
}

// The demo domains and the body of their lookup pages, one for each verdict.
const std::map<std::string, std::string> kPages = {
    {"registered.example",
     "<table><tr><th>备案号</th><td><a href=\"/beianxinxi/demo-1.html\">演示ICP备00000001号-1</a>"
     "</td></tr><tr><th>主办单位</th><td>演示单位</td></tr></table>"},
    {"also-registered.test",
     "<table><tr><th>备案号</th><td><a href=\"/beianxinxi/demo-2.html\">演示ICP备00000002号</a>"
     "</td></tr></table>"},
    {"not-registered.example", "<p>该域名未备案或备案信息尚未更新。</p>"},
    {"deleted.example",
     "<table><tr><th>备案号</th><td><span style=\"color:#CCCCCC;\">演示ICP备00000003号</span>"
     "</td></tr></table>"},
};

const std::string kUnknownBody = "<p>演示站点没有这个域名的资料。</p>";
const std::string kNoAnswer = "no-answer.example";

} // namespace

int main()
{
    httplib::Server server;
    server.Get("/version/main.txt", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("duda:V1.1|", "text/plain");
    });
    server.Get(R"(/search/(.*))", [](const httplib::Request &request, httplib::Response &response) {
        const std::string domain = request.matches[1].str();
        if (domain == kNoAnswer) {
            // Longer than the program waits for a silent server.
            std::this_thread::sleep_for(std::chrono::minutes(5));
            return;
        }
        const auto known = kPages.find(domain);
        response.set_content(page(domain, known != kPages.end() ? known->second : kUnknownBody),
                             "text/html; charset=utf-8");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "beian-demo-site: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::printf("port %d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
