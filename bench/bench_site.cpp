// A registration lookup site for the batch benchmarks, run as a process of its own so that its
// work is not counted in the program's CPU time:
//   bench_site DELAY_MS [bomb|hang]
// Prints "port N" on standard output once it listens on 127.0.0.1:N, then answers every
// "/search/<domain>" with a small registered page after DELAY_MS, until it is killed; with
// "bomb", with a gzip-packed page that unpacks to 1 GiB instead; with "hang", it never answers
// the lookup of the tenth domain of the benchmarks' lists (web00000010.com). "/connections" answers
// how many client connections have asked for pages so far, "/answered" how many pages were
// answered. Up to 64 requests are served at the same time.
#include <httplib.h>
#include <zlib.h>

#include <atomic>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// 1 GiB of spaces, gzip-packed: about a megabyte on the wire.
std::string gzipBomb()
{
    z_stream stream = {};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string packed;
    const std::string chunk(1 << 20, ' ');
    char out[1 << 16];
    for (int i = 0; i <= 1024; ++i) {
        const bool last = i == 1024;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.data()));
        stream.avail_in = last ? 0 : uInt(chunk.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return packed;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_site DELAY_MS [bomb|hang]\n");
        return 2;
    }
    const bool hang = argc == 3 && std::string(argv[2]) == "hang";
    const std::string bomb = argc == 3 && !hang ? gzipBomb() : std::string();
    std::atomic<int> answered = 0;
    const auto delay = std::chrono::milliseconds(std::atoi(argv[1]));
    // Never outlive the benchmark that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);

    httplib::Server server;
    // Small answers must not wait for delayed acknowledgements, and one connection carries a
    // whole run, as a browser or curl would keep it.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000000);
    server.set_keep_alive_timeout(60);
    // Every kept connection holds a worker, and the parallel runs keep 16 at a time; requests
    // are answered concurrently, each after its delay.
    server.new_task_queue = [] {
        return new httplib::ThreadPool(64);
    };
    // Pages go out uncompressed, as from a plain site: the server library would otherwise
    // compress each one for a client that accepts it, at a cost larger than the whole exchange.
    server.set_pre_routing_handler([](const httplib::Request &request, httplib::Response &) {
        const_cast<httplib::Request &>(request).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    std::mutex mutex;
    std::set<int> clientPorts;
    server.Get("/connections", [&](const httplib::Request &, httplib::Response &response) {
        const std::lock_guard lock(mutex);
        response.set_content(std::to_string(clientPorts.size()), "text/plain");
    });
    server.Get("/answered", [&](const httplib::Request &, httplib::Response &response) {
        response.set_content(std::to_string(answered.load()), "text/plain");
    });
    server.Get(
        R"(/search/(.*))", [&](const httplib::Request &request, httplib::Response &response) {
            {
                const std::lock_guard lock(mutex);
                clientPorts.insert(request.remote_port);
            }
            if (hang && request.matches[1].str() == "web00000010.com") {
                // Until the site is killed.
                std::this_thread::sleep_for(std::chrono::hours(24));
                return;
            }
            if (delay.count() > 0)
                std::this_thread::sleep_for(delay);
            ++answered;
            if (!bomb.empty()) {
                response.set_header("Content-Encoding", "gzip");
                response.set_content(bomb, "text/html; charset=utf-8");
                return;
            }
            const std::string domain = request.matches[1].str();
            response.set_content("<html><head><title>" + domain +
                                     "</title></head><body><table><tr><th>备案号</th><td>"
                                     "<a href=\"/beianxinxi/1.html\">粤ICP备2023000001号-1</a>"
                                     "</td></tr></table></body></html>",
                                 "text/html; charset=utf-8");
        });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        return 1;
    std::printf("port %d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
