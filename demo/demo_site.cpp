// A small registration lookup site and update server on the loopback interface, for trying the
// program without a real service (scripts/demo.sh starts it):
//   beian-demo-site
// Prints "port N" once it listens on 127.0.0.1:N, then serves until it is stopped:
//   /version/main.txt   the version file, saying that this version is current;
//   /search/<domain>    a lookup page, one per verdict for the demo domains below; any other
//                       domain gets a page that the program cannot read ("未知");
//   /query/web?search=<domain>
//                       the same verdicts as a registry query service answers them in JSON
//                       (dist/sources/registry-json.conf reads that shape): a record with a
//                       holder, its kind and a date for the registered domains, code 200 with
//                       an empty list for the others, code 500 for the unreadable one.
// "no-answer.example" never gets an answer, so the program's time limit shows.
#include <httplib.h>

#include <cctype>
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

// The registered demo domains as the JSON service lists them.
struct Record
{
    const char *number;
    const char *holder;
    const char *holderKind;
    const char *approved;
};
const std::map<std::string, Record> kRecords = {
    {"registered.example", {"演示ICP备00000001号-1", "演示单位", "企业", "2021-03-04 10:11:12"}},
    {"also-registered.test", {"演示ICP备00000002号", "演示个人", "个人", "2019-11-20"}},
};
// Answered with an error code: the program cannot read a verdict from it, as from its page.
const std::string kUnknownDomain = "unknown-page.example";

// A JSON string of text that holds no quote, backslash or control character (the demo's own).
std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

std::string jsonAnswer(const std::string &domain)
{
    if (domain == kUnknownDomain)
        return R"({"code":500,"msg":"演示服务内部错误"})";
    std::string list;
    const auto found = kRecords.find(domain);
    // Only names the demo made up go back into the answer; anything else is left out.
    if (found != kRecords.end()) {
        const Record &record = found->second;
        list = "{\"domain\":" + quoted(found->first) +
               ",\"serviceLicence\":" + quoted(record.number) +
               ",\"unitName\":" + quoted(record.holder) +
               ",\"natureName\":" + quoted(record.holderKind) +
               ",\"updateRecordTime\":" + quoted(record.approved) + "}";
    }
    return R"({"code":200,"msg":"成功","params":{"list":[)" + list + "]}}";
}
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
    server.Get("/query/web", [](const httplib::Request &request, httplib::Response &response) {
        // Registries take a domain in any letter case.
        std::string domain = request.get_param_value("search");
        for (char &c : domain)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (domain == kNoAnswer) {
            std::this_thread::sleep_for(std::chrono::minutes(5));
            return;
        }
        response.set_content(jsonAnswer(domain), "application/json");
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
