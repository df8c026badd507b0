#include "lookup/CurlMulti.h"

#include <QSocketNotifier>

namespace {

void initialiseCurlOnce()
{
    static const bool done = [] {
        return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }();
    Q_UNUSED(done);
}

} // namespace

// The two notifiers of one socket, attached to it in libcurl (curl_multi_assign) while libcurl
// uses the socket, and gone when libcurl says it is removed. A child of the multi, so that
// whatever libcurl never removed goes with it.
class CurlMulti::Watch : public QObject
{
public:
    Watch(CurlMulti *multi, curl_socket_t socket)
        : QObject(multi), m_read(socket, QSocketNotifier::Read, this),
          m_write(socket, QSocketNotifier::Write, this)
    {
        connect(&m_read, &QSocketNotifier::activated, multi,
                [multi, socket] { multi->act(socket, CURL_CSELECT_IN); });
        connect(&m_write, &QSocketNotifier::activated, multi,
                [multi, socket] { multi->act(socket, CURL_CSELECT_OUT); });
    }

    void set(int what)
    {
        m_read.setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        m_write.setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    }

private:
    QSocketNotifier m_read;
    QSocketNotifier m_write;
};

CurlMulti::CurlMulti()
{
    initialiseCurlOnce();
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::socketCallback);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::timerCallback);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    // Kept connections are what makes a fetch cheap. libcurl's own cache, sized by the transfers
    // added at a time, closed some of them during runs with many fetches in flight; the cache
    // holds as many as a batch run can have in flight.
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, long(kMostTransfersAtOnce));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti()
{
    // The owner cancels its transfers first; what is left here are idle kept connections.
    m_timer.stop();
    curl_multi_cleanup(m_multi);
}

void CurlMulti::start(CurlTransfer &transfer)
{
    curl_easy_setopt(transfer.easy, CURLOPT_PRIVATE, &transfer);
    transfer.finished = false;
    curl_multi_add_handle(m_multi, transfer.easy);
}

void CurlMulti::cancel(CurlTransfer &transfer, CURLcode reason)
{
    if (transfer.finished)
        return;
    transfer.idle.stop();
    curl_multi_remove_handle(m_multi, transfer.easy);
    transfer.finished = true;
    transfer.result = reason;
}

int CurlMulti::socketCallback(CURL *, curl_socket_t socket, int what, void *self, void *watch)
{
    static_cast<CurlMulti *>(self)->watch(socket, what, static_cast<Watch *>(watch));
    return 0;
}

int CurlMulti::timerCallback(CURLM *, long timeoutMs, void *self)
{
    auto *multi = static_cast<CurlMulti *>(self);
    if (timeoutMs < 0)
        multi->m_timer.stop();
    else
        multi->m_timer.start(static_cast<int>(timeoutMs)); // 0: as soon as the loop runs
    return 0;
}

void CurlMulti::watch(curl_socket_t socket, int what, Watch *watch)
{
    if (what == CURL_POLL_REMOVE) {
        if (!watch)
            return;
        curl_multi_assign(m_multi, socket, nullptr);
        // Later, not now: this runs inside libcurl, possibly from the very notifier's signal.
        watch->set(CURL_POLL_NONE);
        watch->deleteLater();
        return;
    }
    if (!watch) {
        watch = new Watch(this, socket);
        curl_multi_assign(m_multi, socket, watch);
    }
    watch->set(what);
}

void CurlMulti::act(curl_socket_t socket, int eventMask)
{
    int running = 0;
    curl_multi_socket_action(m_multi, socket, eventMask, &running);
    collectFinished();
}

void CurlMulti::collectFinished()
{
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlTransfer *transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(m_multi, message->easy_handle);
        if (!transfer || transfer->finished)
            continue;
        transfer->idle.stop();
        transfer->finished = true;
        transfer->result = result;
        // A copy: what it runs may delete the transfer.
        if (const std::function<void()> onFinished = transfer->onFinished)
            onFinished();
    }
}
