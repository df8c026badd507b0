#pragma once

#include "lookup/Answer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The program's one HTTP client. GetBody sends a GET and waits for the answer in a local event
// loop, so the window keeps painting and handling clicks meanwhile, and the process sleeps
// until the network has something to say.
//
// The transfers run on libcurl's multi interface, driven by socket notifiers and a timer of the
// Qt event loop on this thread: no helper thread and no per-request objects to hand across, so
// a fetch costs little more than its round trip, and connections are kept for the next fetch.
class PageFetcher : public QObject
{
    Q_OBJECT

public:
    // A fetch that receives nothing for this long ends as failed.
    static constexpr int kDefaultIdleTimeoutMs = 30000;
    // The largest body a fetch takes, unpacked. Lookup pages and the version file are a few
    // kilobytes; a body past this is no page the program could use (a small packed download
    // that unpacks to gigabytes, or a server that never stops sending), and holding it would
    // take the machine's memory. The fetch then ends as failed.
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;

    // A fetch in flight; 0 names none.
    using FetchId = quint64;
    using FetchDone = std::function<void(const FetchResult &result)>;

    explicit PageFetcher(QObject *parent = nullptr);
    ~PageFetcher() override;

    // The body of the answer as text, decoded by the page's character set, whatever the HTTP
    // status. Empty text means no page was obtained. May be called again from a handler that
    // runs during the wait.
    QString GetBody(const QString &url);

    // Starts a fetch beside the others in flight, with the same request, time limit, size cap
    // and decoding as GetBody, and returns at once. done runs later, from the event loop, with
    // what came: the page text, or why there is none; never from inside this call.
    FetchId startFetch(const QString &url, FetchDone done);
    // What a fetch hands over: the page as text, or the body's bytes undecoded in
    // FetchResult::body (for answers whose encoding is fixed, such as JSON).
    enum class Body : quint8 { Text, Bytes };
    FetchId startFetch(const QString &url, FetchDone done, Body body);
    // Ends the fetch now, without running its done; a fetch that has ended is left alone.
    void cancelFetch(FetchId id);
    int fetchesInFlight() const;

    void setIdleTimeout(int milliseconds) { m_idleTimeoutMs = milliseconds; }
    int idleTimeout() const { return m_idleTimeoutMs; }
    // The longest a fetch started from now on may take in all, however steadily its bytes
    // trickle in (a site that sends one a second never lets the idle time run out); 0: no
    // limit. It ends as timed out.
    void setTotalTimeout(int milliseconds) { m_totalTimeoutMs = milliseconds; }
    // The largest body of the fetches started from now on (kMaxBodyBytes unless set): many
    // fetches at once share what the machine can hold.
    void setMaxBodyBytes(qsizetype bytes) { m_maxBodyBytes = bytes; }
    qsizetype maxBodyBytes() const { return m_maxBodyBytes; }

    // Ends every fetch in flight now, each without a page: the waits of GetBody return, and
    // the done of every started fetch runs.
    void abortAll();

private:
    class Multi;
    struct Fetch;

    // The fetch for url with its request set up, or nullptr when none can be made.
    std::unique_ptr<Fetch> prepare(const QString &url, FetchDone done);
    FetchId launch(std::unique_ptr<Fetch> fetch);
    // Takes the fetch out of those in flight, its transfer ended; nullptr when it is not there.
    std::unique_ptr<Fetch> take(FetchId id);
    // Ends the fetch that has come to its end or was cut off, and runs its done.
    void complete(FetchId id);

    std::unique_ptr<Multi> m_multi;
    int m_idleTimeoutMs = kDefaultIdleTimeoutMs;
    int m_totalTimeoutMs = 0;
    qsizetype m_maxBodyBytes = kMaxBodyBytes;
};
