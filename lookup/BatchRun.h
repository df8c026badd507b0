#pragma once

#include "lookup/Answer.h"
#include "lookup/PageFetcher.h"
#include "lookup/Source.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

// A batch run over a sequence of domains: each is asked of one source after another until one
// answers, and its answer reported by its index. Whoever owns the domains (the window's list, the
// batch mode's rows) decides what an answer does to them.
//
// Up to `jobs` rows are asked of each source at once, each answer reported for its own index
// whatever order the answers come in. Request starts to a source keep at least `delayMs` apart,
// across all its jobs. A row that
// got no page is asked again up to `retries` times, after pauses that double each time; a row
// whose page was read is never asked again.
//
// With refusalsAreNoPage, an answer whose status says the site would not serve it now (busy,
// failing, too many requests) is no page: the row is retried, not before the answer's
// Retry-After. A 429 or 503 also slows everything asked of that source: no request to it starts
// before its Retry-After has passed, and the spacing between starts grows to at least twice what
// it was and at least a second; each answer that comes without refusal then brings it a step
// back toward delayMs.
//
// Running -> Stopping (requestStop): no row is started any more, the rows being asked finish.
// cancel() ends everything at once: the fetches in flight are dropped, and their rows and those
// waiting for another try are reported as cut off. Every run ends with finished(): from the event
// loop, or from within cancel().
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
        // Whether an answer with a refusal status (isRefusal) is no page, to be retried and
        // paced, instead of a page to classify like any other.
        bool refusalsAreNoPage = false;
    };

    // One source the rows are asked of: how a domain becomes an address, and how what came
    // back becomes an answer. Each source has its own jobs and pacing, so that one that refuses
    // slows no other.
    struct Lane
    {
        QString name;
        std::function<QString(QStringView domain)> addressFor;
        // Called only for a fetch that brought a page (a refusal does not count as one).
        std::function<Answer(const FetchResult &fetch, QStringView domain)> answerOf;
        int jobs = -1;    // -1: the settings' jobs
        int delayMs = -1; // -1: the settings' delay
        PageFetcher::Body body = PageFetcher::Body::Text;
    };

    // How a site has made the run slow down, for a progress line.
    struct Pacing
    {
        // The site refused with 429 or 503 and the run has not yet come back to delayMs.
        bool slowedBySite = false;
        // The spacing between request starts in force now.
        int spacingMs = 0;
        // How much longer no request may start because of the site's Retry-After; 0 when none.
        qint64 waitMs = 0;
    };

    // What all the page bodies in flight together may take. Each fetch gets its share, so
    // many jobs against pages that unpack to gigabytes stay within memory.
    static constexpr qsizetype kAllFetchesBodyBudget = 192 * 1024 * 1024;
    // The body cap of each fetch when `jobs` run at once.
    static constexpr qsizetype bodyCapFor(int jobs)
    {
        return std::min(PageFetcher::kMaxBodyBytes, kAllFetchesBodyBudget / std::max(jobs, 1));
    }
    // The statuses by which a site says it will not serve the request now, though it may later.
    static bool isRefusal(int httpStatus);
    // The refusals that also slow the whole run.
    static bool asksToSlowDown(int httpStatus) { return httpStatus == 429 || httpStatus == 503; }

    // Rows ended, by the kind of their answer.
    struct Counts
    {
        int byKind[Answer::kKinds] = {};
        int of(Answer::Kind kind) const { return byKind[static_cast<int>(kind)]; }
    };

    // The domain at a 1-based index of the run.
    using DomainAt = std::function<QString(int index)>;

    // Asks the lookup site at lookupHost (optionally with :port): its page "/search/<domain>",
    // read by its markers. setLanes() gives other sources instead.
    BatchRun(PageFetcher &fetcher, QString lookupHost, QObject *parent = nullptr);
    ~BatchRun() override;

    void setSettings(const Settings &settings) { m_settings = settings; }
    const Settings &settings() const { return m_settings; }
    // The sources, in the order a row is passed on: the first answer registered, unregistered
    // or deleted is the row's; an unknown answer or no page (after the source's own retries)
    // passes the row to the next source. Takes effect at the next start().
    void setLanes(std::vector<Lane> lanes) { m_lanes = std::move(lanes); }
    // The page source at lookupHost, as the constructor sets it.
    static Lane pageLane(const QString &lookupHost);
    // A described source, with its own jobs and delay.
    static Lane laneOf(const Source &source);

    // Starts a run over the domains at indexes 1 to count, in that order. The first row is
    // started from the event loop, after what is pending there. Does nothing unless idle.
    void start(DomainAt domainAt, int count);
    // No new row; the run ends once the rows being asked have their answers.
    void requestStop();
    // Ends the run now.
    void cancel();

    State state() const { return m_state; }
    // Rows whose lookup has ended (with or without a page), and of those, without a page.
    int rowsDone() const { return m_rowsDone; }
    // Rows asked at least once; the others of the range were never asked.
    int rowsStarted() const { return m_rowsStarted; }
    int rowsWithoutPage() const { return m_counts.of(Answer::Kind::NoPage); }
    const Counts &counts() const { return m_counts; }
    int rowsInFlight() const { return static_cast<int>(m_inFlight.size()); }
    // Requests sent, retries included.
    int requestsSent() const { return m_requestsSent; }
    // The pacing of the source the site has slowed most (of the first source when none is).
    Pacing pacing() const;

    // The row that has waited longest for its answer now, its retries included; index 0 when
    // none waits.
    struct Waiting
    {
        int index = 0;
        int attempt = 0; // 1 for the first try
        qint64 waitedMs = 0;
    };
    Waiting longestWaiting() const;

Q_SIGNALS:
    // Before the row is asked for the first time. A stop or cancel from here leaves it unasked.
    void rowStarting(int index);
    // A request for the row goes out (the first, a retry, or one to the next source).
    void rowAsked(int index);
    // The row's lookup has ended: with a verdict from its page, or without a page after its
    // last try. The answer carries the requests made for it and when it came.
    void rowFinished(int index, const Answer &answer);
    // cancel() cut the row off: with a request on its way (a "not asked" answer that counts the
    // requests made), or waiting for another try (the answer of its last try).
    void rowCutOff(int index, const Answer &answer);
    void finished(BatchRun::Outcome outcome);

private:
    // A row's next turn: another try at the same source after a pause, or its first at the
    // next source.
    struct Retry
    {
        int index;
        int lane;
        int attempt; // the try at this source it will be, 0 for the first
        qint64 dueMs;
        Answer lastAnswer;   // what the row ends with if it is not tried again
        qint64 firstStartMs; // when its first try started
    };
    struct Asked
    {
        int index;
        int lane;
        int attempt;  // the try at this source, 0 for the first
        int requests; // made for the row before this one
        PageFetcher::FetchId fetch;
        qint64 startedMs;
        qint64 firstStartMs; // when the row's first try started
    };
    // A source's own pace and load.
    struct LaneState
    {
        int jobs = 1;
        int delayMs = 0;
        int inFlight = 0;
        qint64 lastStartMs = -1;
        // The spacing between request starts in force, delayMs unless the site asked for more.
        int spacingMs = 0;
        // No request starts before this; -1 when the site asked for no wait.
        qint64 waitUntilMs = -1;
        // When the source last slowed down; answers to requests started before tell nothing new.
        qint64 slowedAtMs = -1;
    };

    void schedulePump();
    void pump();
    // Starts what the source may start now; the time of its next chance, or -1 for none.
    qint64 pumpLane(int lane, qint64 now);
    void ask(int index, int lane, int attempt, int requests, qint64 firstStartMs);
    void answered(quint64 token, FetchResult fetch);
    // Slows the source down for a refusal of a request started at startedMs, or brings it a
    // step back for an answer without one.
    void paceAfter(LaneState &lane, const FetchResult &fetch, bool refused, qint64 startedMs);
    Pacing pacingOf(const LaneState &lane) const;
    void endRow(int index, const Answer &answer);
    // The run's time that many milliseconds from now, never earlier.
    qint64 msFromNow(qint64 ms) const;
    void dropFetches();
    void finish(Outcome outcome);
    bool rowsLeft() const { return m_next <= m_last || !m_retries.empty(); }

    PageFetcher &m_fetcher;
    DomainAt m_domainAt;
    std::vector<Lane> m_lanes;
    std::vector<LaneState> m_laneStates;
    Settings m_settings;
    State m_state = State::Idle;
    int m_next = 0;
    int m_last = 0;
    // The rows being asked, by a token of the run's own that their answer carries.
    std::unordered_map<quint64, Asked> m_inFlight;
    quint64 m_lastToken = 0;
    std::vector<Retry> m_retries;
    QElapsedTimer m_clock;
    // The fetcher's body cap before the run set its own.
    qsizetype m_bodyCapBefore = 0;
    // Wakes the run when the delay between starts or a retry's pause has passed.
    QTimer m_wake;
    bool m_pumpPosted = false;
    int m_rowsDone = 0;
    int m_rowsStarted = 0;
    Counts m_counts;
    int m_requestsSent = 0;
};
