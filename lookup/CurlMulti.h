#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <curl/curl.h>

#include <functional>

// One transfer of the multi handle: its easy handle, the bytes received so far, and what
// happens when it ends.
struct CurlTransfer
{
    CURL *easy = nullptr;
    QByteArray body;
    // The body is refused past this many bytes, unpacked.
    qsizetype maxBodyBytes = 0;
    // The last answer's Retry-After in milliseconds, -1 when it had none.
    int retryAfterMs = -1;
    bool finished = false;
    CURLcode result = CURLE_OK;
    std::function<void()> onFinished;
    // Restarted whenever data arrives; when it runs out, the transfer ends as failed.
    QTimer idle;
};

// The most transfers a run keeps going at once, and so the most connections worth keeping open
// for the next ones. The batch options' job limit is this number; the batch library checks that
// the two agree, since the lookup cannot see the options.
inline constexpr int kMostTransfersAtOnce = 64;

// libcurl's multi interface on the Qt event loop of the calling thread: libcurl says which
// sockets to watch and when to wake it, and socket notifiers and a timer do the watching.
class CurlMulti : public QObject
{
    Q_OBJECT

public:
    CurlMulti();
    ~CurlMulti() override;

    // Starts the transfer; its onFinished runs from the event loop when it ends.
    void start(CurlTransfer &transfer);
    // Ends the transfer at once, if it still runs; onFinished is not called.
    void cancel(CurlTransfer &transfer, CURLcode reason);

private:
    class Watch;

    static int socketCallback(CURL *easy, curl_socket_t socket, int what, void *self, void *watch);
    static int timerCallback(CURLM *multi, long timeoutMs, void *self);

    void watch(curl_socket_t socket, int what, Watch *watch);
    void act(curl_socket_t socket, int eventMask);
    void collectFinished();

    CURLM *m_multi = nullptr;
    QTimer m_timer;
};
