#include "lookup/PageFetcher.h"

#include "lookup/CurlMulti.h"
#include "lookup/PageDecoding.h"
#include "lookup/RetryAfter.h"
#include "lookup/WireAddress.h"

#include <QDateTime>
#include <QEventLoop>

#include <algorithm>
#include <unordered_map>
#include <vector>

// One fetch of the multi handle: its transfer, the request header list the transfer points
// at, and what to do with the page.
struct PageFetcher::Fetch
{
    CurlTransfer transfer;
    curl_slist *headers = nullptr;
    FetchDone done;
    Body body = Body::Text;

    ~Fetch()
    {
        if (transfer.easy)
            curl_easy_cleanup(transfer.easy);
        curl_slist_free_all(headers);
    }
};

class PageFetcher::Multi : public CurlMulti
{
public:
    // The fetches in flight, by id. Ids only grow, so an id never names a later fetch.
    std::unordered_map<FetchId, std::unique_ptr<Fetch>> fetches;
    FetchId lastId = 0;
};

namespace {

size_t appendBody(char *data, size_t size, size_t count, void *transfer)
{
    auto *t = static_cast<CurlTransfer *>(transfer);
    const qsizetype needed = t->body.size() + qsizetype(size * count);
    // Taking less than was given makes libcurl end the transfer as failed.
    if (needed > t->maxBodyBytes)
        return 0;
    // Grown by doubling as usual, but never past the cap: the caps of all the fetches of a run
    // together bound what their bodies may take.
    if (needed > t->body.capacity())
        t->body.reserve(std::min(std::max(needed, 2 * t->body.capacity()), t->maxBodyBytes));
    t->body.append(data, static_cast<qsizetype>(size * count));
    t->idle.start();
    return size * count;
}

NoPageReason reasonFor(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return NoPageReason::TimedOut;
    case CURLE_COULDNT_CONNECT:
        return NoPageReason::Refused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return NoPageReason::NameNotResolved;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return NoPageReason::ConnectionCut;
    // The body callback refuses what passes the size cap.
    case CURLE_WRITE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
        return NoPageReason::TooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
        return NoPageReason::TooManyRedirects;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return NoPageReason::BadAddress;
    default:
        return NoPageReason::Other;
    }
}

size_t headerArrived(char *data, size_t size, size_t count, void *transfer)
{
    auto *t = static_cast<CurlTransfer *>(transfer);
    t->idle.start();
    const QByteArrayView line(data, qsizetype(size * count));
    // Each answer of a redirect chain starts with its status line; only the last one's wait
    // counts.
    if (line.startsWith("HTTP/")) {
        t->retryAfterMs = -1;
    } else if (constexpr QByteArrayView name = "retry-after:";
               line.size() > name.size() &&
               line.first(name.size()).compare(name, Qt::CaseInsensitive) == 0) {
        t->retryAfterMs =
            retryAfterMs(line.sliced(name.size()), QDateTime::currentMSecsSinceEpoch());
    }
    return size * count;
}

} // namespace

PageFetcher::PageFetcher(QObject *parent) : QObject(parent), m_multi(std::make_unique<Multi>()) {}

PageFetcher::~PageFetcher()
{
    abortAll();
}

std::unique_ptr<PageFetcher::Fetch> PageFetcher::prepare(const QString &url, FetchDone done)
{
    const QByteArray address = wireAddress(url);
    if (address.isEmpty())
        return {};

    auto fetch = std::make_unique<Fetch>();
    fetch->done = std::move(done);
    CurlTransfer &transfer = fetch->transfer;
    transfer.maxBodyBytes = m_maxBodyBytes;
    transfer.easy = curl_easy_init();
    if (!transfer.easy)
        return {};
    fetch->headers = curl_slist_append(nullptr, "If-Modified-Since: 0");

    CURL *easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    // The path is sent as written: "./" and "../" are part of what is asked.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, fetch->headers);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    // Pages come uncompressed unless a server insists; what it sends compressed anyway is
    // unpacked.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "identity");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (m_totalTimeoutMs > 0)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(m_totalTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &headerArrived);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    // Proxies come from the usual environment variables (http_proxy, no_proxy, ...), which
    // libcurl reads by itself.
    return fetch;
}

PageFetcher::FetchId PageFetcher::launch(std::unique_ptr<Fetch> fetch)
{
    const FetchId id = ++m_multi->lastId;
    CurlTransfer &transfer = fetch->transfer;
    transfer.onFinished = [this, id] {
        complete(id);
    };
    transfer.idle.setSingleShot(true);
    transfer.idle.setInterval(m_idleTimeoutMs);
    QObject::connect(&transfer.idle, &QTimer::timeout, this, [this, id, &transfer] {
        m_multi->cancel(transfer, CURLE_OPERATION_TIMEDOUT);
        // Not from inside the timer's own signal: completing the fetch deletes the timer.
        QMetaObject::invokeMethod(
            this, [this, id] { complete(id); }, Qt::QueuedConnection);
    });
    m_multi->fetches.emplace(id, std::move(fetch));
    transfer.idle.start();
    m_multi->start(transfer);
    return id;
}

std::unique_ptr<PageFetcher::Fetch> PageFetcher::take(FetchId id)
{
    const auto found = m_multi->fetches.find(id);
    if (found == m_multi->fetches.end())
        return {};
    std::unique_ptr<Fetch> fetch = std::move(found->second);
    m_multi->fetches.erase(found);
    m_multi->cancel(fetch->transfer, CURLE_ABORTED_BY_CALLBACK);
    return fetch;
}

void PageFetcher::complete(FetchId id)
{
    const std::unique_ptr<Fetch> fetch = take(id);
    if (!fetch)
        return;
    CurlTransfer &transfer = fetch->transfer;

    FetchResult result;
    long status = 0;
    if (transfer.easy)
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = int(status);
    result.retryAfterMs = transfer.retryAfterMs;
    // Any complete answer with an HTTP status carries a page, error statuses included.
    if (transfer.result == CURLE_OK && status > 0) {
        char *contentType = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &contentType);
        if (fetch->body == Body::Bytes)
            result.body = std::move(transfer.body);
        else
            result.page = decodePage(transfer.body, QByteArray(contentType));
        result.reason = NoPageReason::EmptyAnswer;
    } else {
        result.reason = reasonFor(transfer.result);
    }
    // The body is the page now; held no longer than needed.
    transfer.body = QByteArray();
    if (fetch->done)
        fetch->done(result);
}

QString PageFetcher::GetBody(const QString &url)
{
    QEventLoop loop;
    QString text;
    bool ended = false;
    std::unique_ptr<Fetch> fetch = prepare(url, [&](const FetchResult &result) {
        text = result.page;
        ended = true;
        loop.quit();
    });
    if (!fetch)
        return {};
    const FetchId id = launch(std::move(fetch));
    // The loop also returns at once when the application is quitting; the fetch is then
    // cancelled.
    if (!ended)
        loop.exec();
    if (!ended)
        cancelFetch(id);
    return text;
}

PageFetcher::FetchId PageFetcher::startFetch(const QString &url, FetchDone done)
{
    return startFetch(url, std::move(done), Body::Text);
}

PageFetcher::FetchId PageFetcher::startFetch(const QString &url, FetchDone done, Body body)
{
    std::unique_ptr<Fetch> fetch = prepare(url, done);
    if (fetch) {
        fetch->body = body;
        return launch(std::move(fetch));
    }
    // An address that cannot be sent is a fetch without a page, reported (and cancelled) as
    // any other.
    fetch = std::make_unique<Fetch>();
    fetch->done = std::move(done);
    fetch->transfer.finished = true;
    fetch->transfer.result = CURLE_URL_MALFORMAT;
    const FetchId id = ++m_multi->lastId;
    m_multi->fetches.emplace(id, std::move(fetch));
    QMetaObject::invokeMethod(
        this, [this, id] { complete(id); }, Qt::QueuedConnection);
    return id;
}

void PageFetcher::cancelFetch(FetchId id)
{
    take(id);
}

int PageFetcher::fetchesInFlight() const
{
    return static_cast<int>(m_multi->fetches.size());
}

void PageFetcher::abortAll()
{
    // The ids first: each done may start new fetches, which this leaves alone.
    std::vector<FetchId> ids;
    ids.reserve(m_multi->fetches.size());
    for (const auto &[id, fetch] : m_multi->fetches)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (FetchId id : ids) {
        complete(id);
    }
}
