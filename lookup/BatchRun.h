#pragma once

#include "lookup/PageFetcher.h"
#include "lookup/Verdict.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <unordered_map>
#include <vector>

class DomainListModel;

// A batch run over the rows of a list: each row is asked, its page classified and the verdict
// written into that row, exactly as a single lookup does it (the row shows "查询中" while it is
// asked, and keeps it with its old number when no page comes).
//
// Up to `jobs` rows are asked at once, each result written into its own row whatever order the
// answers come in. Request starts keep at least `delayMs` apart, across all jobs. A row that
// got no page is asked again up to `retries` times, after pauses that double each time; a row
// whose page was read is never asked again.
//
// Running -> Stopping (requestStop): no row is started any more, the rows being asked finish.
// cancel() ends everything at once: the fetches in flight are dropped and their rows keep
// "查询中". Every run ends with finished(): from the event loop, or from within cancel().
class BatchRun : public QObject
{
    Q_OBJECT

public:
    enum class State { Idle, Running, Stopping };
    enum class Outcome {
        Complete,  // every row was asked
        Stopped,   // a stop came before every row was asked
        Cancelled, // cut off by cancel()
    };

    struct Settings
    {
        int jobs = 1;
        int delayMs = 0;
        int retries = 0;
        // The pause before the first retry of a row; each further retry waits twice as long.
        int retryPauseMs = 500;
        // Whether the next row waits until the event loop has handled what it holds (a click
        // on the stop button, say) or starts as soon as an answer frees its place.
        bool yieldBetweenRows = true;
    };

    // Rows ended, by the kind of their verdict.
    struct Counts
    {
        int byKind[5] = {};
        int of(Verdict::Kind kind) const { return byKind[static_cast<int>(kind)]; }
    };

    // Asks the lookup site at lookupHost (optionally with :port).
    BatchRun(DomainListModel &list, PageFetcher &fetcher, QString lookupHost,
             QObject *parent = nullptr);
    ~BatchRun() override;

    void setSettings(const Settings &settings) { m_settings = settings; }
    const Settings &settings() const { return m_settings; }

    // Starts a run over the rows at positions first to last (1-based), in list order. The
    // first row is started from the event loop, after what is pending there. Does nothing
    // unless idle.
    void start(int first, int last);
    // No new row; the run ends once the rows being asked have their answers.
    void requestStop();
    // Ends the run now.
    void cancel();

    State state() const { return m_state; }
    // Rows whose lookup has ended (with or without a page), and of those, without a page.
    int rowsDone() const { return m_rowsDone; }
    // Rows asked at least once; the others of the range were never asked.
    int rowsStarted() const { return m_rowsStarted; }
    int rowsWithoutPage() const { return m_counts.of(Verdict::Kind::NoPage); }
    const Counts &counts() const { return m_counts; }
    int rowsInFlight() const { return static_cast<int>(m_inFlight.size()); }
    // Requests sent, retries included.
    int requestsSent() const { return m_requestsSent; }

Q_SIGNALS:
    // Before the row is marked and asked for the first time.
    void rowStarting(int position);
    // The row's lookup has ended: with its verdict written, or without a page after its last
    // try.
    void rowFinished(int position, const Verdict &verdict);
    void finished(BatchRun::Outcome outcome);

private:
    struct Retry
    {
        int position;
        int attempt; // the try this will be, 1 for the first retry
        qint64 dueMs;
        Verdict lastVerdict; // what the row ends with if it is not tried again
    };
    struct Asked
    {
        int position;
        int attempt; // 0 for the first try
        PageFetcher::FetchId fetch;
    };

    void schedulePump();
    void pump();
    void ask(int position, int attempt);
    void answered(quint64 token, const FetchResult &fetch);
    void endRow(int position, const Verdict &verdict);
    void dropFetches();
    void finish(Outcome outcome);
    bool rowsLeft() const { return m_next <= m_last || !m_retries.empty(); }

    DomainListModel &m_list;
    PageFetcher &m_fetcher;
    const QString m_lookupHost;
    Settings m_settings;
    State m_state = State::Idle;
    int m_next = 0;
    int m_last = 0;
    // The rows being asked, by a token of the run's own that their answer carries.
    std::unordered_map<quint64, Asked> m_inFlight;
    quint64 m_lastToken = 0;
    std::vector<Retry> m_retries;
    QElapsedTimer m_clock;
    qint64 m_lastStartMs = -1;
    // Wakes the run when the delay between starts or a retry's pause has passed.
    QTimer m_wake;
    bool m_pumpPosted = false;
    int m_rowsDone = 0;
    int m_rowsStarted = 0;
    Counts m_counts;
    int m_requestsSent = 0;
};
