#include "lookup/PageFetcher.h"

#include "lookup/CurlMulti.h"
#include "lookup/PageDecoding.h"
#include "lookup/WireAddress.h"

#include <QEventLoop>

#include <vector>

class PageFetcher::Multi : public CurlMulti
{
public:
    // The transfers waiting now, innermost last; a fetch started from a handler during another
    // fetch's wait stacks on top of it.
    std::vector<CurlTransfer *> waiting;
};

namespace {

size_t appendBody(char *data, size_t size, size_t count, void *transfer)
{
    auto *t = static_cast<CurlTransfer *>(transfer);
    // Taking less than was given makes libcurl end the transfer as failed.
    if (t->body.size() + qsizetype(size * count) > PageFetcher::kMaxBodyBytes)
        return 0;
    t->body.append(data, static_cast<qsizetype>(size * count));
    t->idle.start();
    return size * count;
}

size_t headerArrived(char *, size_t size, size_t count, void *transfer)
{
    static_cast<CurlTransfer *>(transfer)->idle.start();
    return size * count;
}

} // namespace

PageFetcher::PageFetcher(QObject *parent) : QObject(parent), m_multi(std::make_unique<Multi>()) {}

PageFetcher::~PageFetcher()
{
    abortAll();
}

QString PageFetcher::GetBody(const QString &url)
{
    const QByteArray address = wireAddress(url);
    if (address.isEmpty())
        return {};

    CurlTransfer transfer;
    transfer.easy = curl_easy_init();
    if (!transfer.easy)
        return {};
    curl_slist *headers = curl_slist_append(nullptr, "If-Modified-Since: 0");

    CURL *easy = transfer.easy;
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    // The path is sent as written: "./" and "../" are part of what is asked.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    // Pages come uncompressed unless a server insists; what it sends compressed anyway is
    // unpacked.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "identity");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &headerArrived);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    // Proxies come from the usual environment variables (http_proxy, no_proxy, ...), which
    // libcurl reads by itself.

    QEventLoop loop;
    transfer.onFinished = [&loop] {
        loop.quit();
    };
    transfer.idle.setSingleShot(true);
    transfer.idle.setInterval(m_idleTimeoutMs);
    QObject::connect(&transfer.idle, &QTimer::timeout, &loop, [this, &transfer, &loop] {
        m_multi->cancel(transfer, CURLE_OPERATION_TIMEDOUT);
        loop.quit();
    });

    m_multi->waiting.push_back(&transfer);
    transfer.idle.start();
    m_multi->start(transfer);
    // The loop also returns at once when the application is quitting; the transfer is then
    // cancelled below.
    if (!transfer.finished)
        loop.exec();
    m_multi->cancel(transfer, CURLE_ABORTED_BY_CALLBACK);
    std::erase(m_multi->waiting, &transfer);

    QString text;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Any complete answer with an HTTP status carries a page, error statuses included.
    if (transfer.result == CURLE_OK && status > 0) {
        char *contentType = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
        text = decodePage(transfer.body, QByteArray(contentType));
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    return text;
}

void PageFetcher::abortAll()
{
    // A copy: each cancelled fetch leaves the list when its wait returns.
    const std::vector<CurlTransfer *> waiting = m_multi->waiting;
    for (CurlTransfer *transfer : waiting) {
        m_multi->cancel(*transfer, CURLE_ABORTED_BY_CALLBACK);
        if (transfer->onFinished)
            transfer->onFinished();
    }
}

QString PageFetcher::decodePage(const QByteArray &body, const QByteArray &contentType)
{
    return ::decodePage(body, contentType);
}
