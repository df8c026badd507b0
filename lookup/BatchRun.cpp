#include "lookup/BatchRun.h"

#include "lookup/RefusalStatuses.h"
#include "lookup/RowLookup.h"
#include "lookup/SourceAnswer.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// However many retries a row gets, it waits at most this long for the next one.
constexpr qint64 kLongestRetryPauseMs = 60000;
// A site that asks the run to slow down gets at least this spacing between requests, and the
// run never slows down further than this.
constexpr int kSlowSpacingMs = 1000;
constexpr int kSlowestSpacingMs = 60000;
// Each answer without refusal takes this part of the slowdown off again (an eighth: from a
// minute back to the usual pace within some forty answers)...
constexpr int kRecoveryDivisor = 8;
// ... and what is left of it once it is this small.
constexpr int kNegligibleSlowdownMs = 20;
} // namespace

bool BatchRun::isRefusal(int httpStatus)
{
    return std::ranges::find(kRefusalStatuses, httpStatus) != kRefusalStatuses.end();
}

BatchRun::BatchRun(PageFetcher &fetcher, QString lookupHost, QObject *parent)
    : QObject(parent), m_fetcher(fetcher), m_lanes{pageLane(lookupHost)}
{
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &BatchRun::pump);
}

BatchRun::~BatchRun()
{
    dropFetches();
}

BatchRun::Lane BatchRun::pageLane(const QString &lookupHost)
{
    return {
        u"page"_s,
        [lookupHost](QStringView domain) { return RowLookup::lookupAddress(lookupHost, domain); },
        [](const FetchResult &fetch, QStringView) {
            return RowLookup::answerOf(fetch);
        }};
}

BatchRun::Lane BatchRun::laneOf(const Source &source)
{
    return {source.name,
            [source](QStringView domain) { return source.addressFor(domain); },
            [source](const FetchResult &fetch, QStringView domain) {
                return answerFrom(source, fetch, domain);
            },
            source.jobs,
            source.delayMs,
            bodyFor(source)};
}

void BatchRun::start(DomainAt domainAt, int count)
{
    if (m_state != State::Idle || m_lanes.empty())
        return;
    m_state = State::Running;
    m_domainAt = std::move(domainAt);
    m_next = 1;
    m_last = count;
    m_retries.clear();
    m_laneStates.assign(m_lanes.size(), {});
    int allJobs = 0;
    for (size_t i = 0; i < m_lanes.size(); ++i) {
        LaneState &state = m_laneStates[i];
        state.jobs = m_lanes[i].jobs > 0 ? m_lanes[i].jobs : m_settings.jobs;
        state.delayMs = m_lanes[i].delayMs >= 0 ? m_lanes[i].delayMs : m_settings.delayMs;
        state.spacingMs = state.delayMs;
        allJobs += state.jobs;
    }
    m_bodyCapBefore = m_fetcher.maxBodyBytes();
    m_fetcher.setMaxBodyBytes(std::min(m_bodyCapBefore, bodyCapFor(allJobs)));
    m_rowsDone = 0;
    m_rowsStarted = 0;
    m_counts = {};
    m_requestsSent = 0;
    m_clock.start();
    schedulePump();
}

void BatchRun::requestStop()
{
    if (m_state != State::Running)
        return;
    m_state = State::Stopping;
    m_wake.stop();
    schedulePump();
}

void BatchRun::cancel()
{
    if (m_state == State::Idle)
        return;
    std::vector<Asked> cut;
    for (const auto &[token, asked] : m_inFlight)
        cut.push_back(asked);
    std::sort(cut.begin(), cut.end(),
              [](const Asked &a, const Asked &b) { return a.index < b.index; });
    std::vector<Retry> waiting;
    waiting.swap(m_retries);
    dropFetches();
    // A request that went out counts, though its answer never came.
    for (const Asked &asked : cut) {
        Answer answer;
        answer.attempts = asked.requests + 1;
        Q_EMIT rowCutOff(asked.index, answer);
    }
    for (const Retry &retry : waiting)
        Q_EMIT rowCutOff(retry.index, retry.lastAnswer);
    finish(Outcome::Cancelled);
}

void BatchRun::dropFetches()
{
    for (const auto &[token, asked] : m_inFlight)
        m_fetcher.cancelFetch(asked.fetch);
    m_inFlight.clear();
    for (LaneState &lane : m_laneStates)
        lane.inFlight = 0;
}

void BatchRun::schedulePump()
{
    // Queued behind what the event loop already holds (a click on a stop button, say), so
    // that it is handled before the next row starts.
    if (m_pumpPosted)
        return;
    m_pumpPosted = true;
    QMetaObject::invokeMethod(this, &BatchRun::pump, Qt::QueuedConnection);
}

void BatchRun::pump()
{
    m_pumpPosted = false;
    if (m_state == State::Idle)
        return;
    if (m_state == State::Stopping) {
        // A row waiting for another try, or for the next source, is not in flight: it ends
        // here with what it has.
        std::vector<Retry> dropped;
        dropped.swap(m_retries);
        for (const Retry &retry : dropped)
            endRow(retry.index, retry.lastAnswer);
        if (m_inFlight.empty())
            finish(m_next <= m_last ? Outcome::Stopped : Outcome::Complete);
        return;
    }

    const qint64 now = m_clock.elapsed();
    qint64 wakeAt = -1;
    for (int lane = 0; lane < int(m_lanes.size()) && m_state == State::Running; ++lane) {
        const qint64 next = pumpLane(lane, now);
        if (next >= 0 && (wakeAt < 0 || next < wakeAt))
            wakeAt = next;
    }
    if (m_state != State::Running)
        return; // stopped by whoever watched a row start: that stop has posted its own pump
    if (wakeAt >= 0)
        m_wake.start(static_cast<int>(std::max<qint64>(0, wakeAt - now)));
    if (m_inFlight.empty() && !rowsLeft())
        finish(Outcome::Complete);
}

qint64 BatchRun::pumpLane(int lane, qint64 now)
{
    LaneState &state = m_laneStates[size_t(lane)];
    while (m_state == State::Running && state.inFlight < state.jobs) {
        auto due = m_retries.end();
        for (auto it = m_retries.begin(); it != m_retries.end(); ++it) {
            if (it->lane == lane && (due == m_retries.end() || it->dueMs < due->dueMs))
                due = it;
        }
        const bool retryDue = due != m_retries.end() && due->dueMs <= now;
        const bool newRow = lane == 0 && m_next <= m_last;
        if (!retryDue && !newRow) {
            // Only turns that are not yet due are left for this source, if anything.
            return due != m_retries.end() ? due->dueMs : -1;
        }
        const qint64 startAt = std::max(
            state.waitUntilMs, state.lastStartMs >= 0 ? state.lastStartMs + state.spacingMs : 0);
        if (startAt > now)
            return startAt;
        if (retryDue) {
            const Retry retry = *due;
            m_retries.erase(due);
            ask(retry.index, lane, retry.attempt, retry.lastAnswer.attempts, retry.firstStartMs);
        } else {
            const int index = m_next++;
            Q_EMIT rowStarting(index);
            if (m_state != State::Running) {
                // Stopped or cancelled by whoever watched the start: the row stays unasked.
                --m_next;
                return -1;
            }
            ++m_rowsStarted;
            ask(index, lane, 0, 0, -1);
        }
    }
    return -1;
}

void BatchRun::ask(int index, int lane, int attempt, int requests, qint64 firstStartMs)
{
    Q_EMIT rowAsked(index);
    LaneState &state = m_laneStates[size_t(lane)];
    const QString address = m_lanes[size_t(lane)].addressFor(m_domainAt(index));
    const quint64 token = ++m_lastToken;
    state.lastStartMs = m_clock.elapsed();
    ++state.inFlight;
    ++m_requestsSent;
    const PageFetcher::FetchId fetch = m_fetcher.startFetch(
        address, [this, token](const FetchResult &result) { answered(token, result); },
        m_lanes[size_t(lane)].body);
    m_inFlight.emplace(token, Asked{index, lane, attempt, requests, fetch, state.lastStartMs,
                                    firstStartMs >= 0 ? firstStartMs : state.lastStartMs});
}

void BatchRun::answered(quint64 token, FetchResult fetch)
{
    const auto found = m_inFlight.find(token);
    if (found == m_inFlight.end())
        return;
    const Asked asked = found->second;
    m_inFlight.erase(found);
    LaneState &state = m_laneStates[size_t(asked.lane)];
    --state.inFlight;

    const bool complete = fetch.hasPage() || fetch.reason == NoPageReason::EmptyAnswer;
    const bool refused = m_settings.refusalsAreNoPage && complete && isRefusal(fetch.httpStatus);
    if (refused) {
        // The site's busy page says nothing about the domain: the row keeps what it shows.
        fetch.page.clear();
        fetch.reason = NoPageReason::HttpStatus;
    }
    if (m_settings.refusalsAreNoPage)
        paceAfter(state, fetch, refused, asked.startedMs);

    const Lane &lane = m_lanes[size_t(asked.lane)];
    Answer answer =
        fetch.hasPage() ? lane.answerOf(fetch, m_domainAt(asked.index)) : Answer::noPage(fetch);
    answer.source = lane.name;
    answer.attempts = asked.requests + 1;
    answer.answeredAtMs = QDateTime::currentMSecsSinceEpoch();
    const bool running = m_state == State::Running;
    if (!answer.fromPage() && asked.attempt < m_settings.retries && running) {
        qint64 pause = std::min<qint64>(
            qint64(m_settings.retryPauseMs) << std::min(asked.attempt, 20), kLongestRetryPauseMs);
        if (fetch.retryAfterMs >= 0)
            pause = std::max<qint64>(pause, fetch.retryAfterMs);
        m_retries.push_back({asked.index, asked.lane, asked.attempt + 1, msFromNow(pause), answer,
                             asked.firstStartMs});
    } else if (!answer.answered() && asked.lane + 1 < int(m_lanes.size()) && running) {
        // Passed on to the next source, at once.
        m_retries.push_back(
            {asked.index, asked.lane + 1, 0, m_clock.elapsed(), answer, asked.firstStartMs});
    } else {
        endRow(asked.index, answer);
    }
    if (!m_settings.yieldBetweenRows && m_state == State::Running)
        pump();
    else
        schedulePump();
}

void BatchRun::paceAfter(LaneState &lane, const FetchResult &fetch, bool refused, qint64 startedMs)
{
    // Answers to requests that were already on their way when the source last slowed down were
    // asked at the old pace: they neither slow it again nor count toward its recovery.
    const bool sentAtThisPace = startedMs >= lane.slowedAtMs;
    if (refused && asksToSlowDown(fetch.httpStatus)) {
        const qint64 now = m_clock.elapsed();
        if (fetch.retryAfterMs >= 0)
            lane.waitUntilMs = std::max(lane.waitUntilMs, msFromNow(fetch.retryAfterMs));
        if (sentAtThisPace) {
            const qint64 slower = std::max<qint64>(kSlowSpacingMs, 2 * qint64(lane.spacingMs));
            lane.spacingMs =
                std::max(lane.delayMs, int(std::min<qint64>(kSlowestSpacingMs, slower)));
            lane.slowedAtMs = now;
        }
    } else if (!refused && fetch.httpStatus > 0 && sentAtThisPace &&
               lane.spacingMs > lane.delayMs) {
        int slowdown = lane.spacingMs - lane.delayMs;
        slowdown -= std::max(1, slowdown / kRecoveryDivisor);
        if (slowdown < kNegligibleSlowdownMs)
            slowdown = 0;
        lane.spacingMs = lane.delayMs + slowdown;
    }
}

qint64 BatchRun::msFromNow(qint64 ms) const
{
    // The clock counts whole milliseconds, rounded down: one more keeps a wait from ending a
    // fraction early.
    return m_clock.elapsed() + ms + 1;
}

BatchRun::Pacing BatchRun::pacingOf(const LaneState &lane) const
{
    Pacing pacing;
    pacing.spacingMs = lane.spacingMs;
    if (m_state != State::Idle && lane.waitUntilMs >= 0)
        pacing.waitMs = std::max<qint64>(0, lane.waitUntilMs - m_clock.elapsed());
    pacing.slowedBySite = lane.spacingMs > lane.delayMs || pacing.waitMs > 0;
    return pacing;
}

BatchRun::Pacing BatchRun::pacing() const
{
    Pacing most;
    bool first = true;
    for (const LaneState &lane : m_laneStates) {
        const Pacing pacing = pacingOf(lane);
        if (first ||
            (pacing.slowedBySite && (!most.slowedBySite || pacing.spacingMs > most.spacingMs)))
            most = pacing;
        first = false;
    }
    if (first)
        most.spacingMs = m_settings.delayMs;
    return most;
}

BatchRun::Waiting BatchRun::longestWaiting() const
{
    Waiting waiting;
    if (m_state == State::Idle)
        return waiting;
    const qint64 now = m_clock.elapsed();
    const auto consider = [&](int index, int attempt, qint64 firstStartMs) {
        if (waiting.index == 0 || now - firstStartMs > waiting.waitedMs)
            waiting = {index, attempt, now - firstStartMs};
    };
    for (const auto &[token, asked] : m_inFlight)
        consider(asked.index, asked.requests + 1, asked.firstStartMs);
    // A row waiting for its next try: the tries it has had.
    for (const Retry &retry : m_retries)
        consider(retry.index, retry.lastAnswer.attempts, retry.firstStartMs);
    return waiting;
}

void BatchRun::endRow(int index, const Answer &answer)
{
    ++m_rowsDone;
    ++m_counts.byKind[static_cast<int>(answer.kind)];
    Q_EMIT rowFinished(index, answer);
}

void BatchRun::finish(Outcome outcome)
{
    m_state = State::Idle;
    m_wake.stop();
    m_fetcher.setMaxBodyBytes(m_bodyCapBefore);
    Q_EMIT finished(outcome);
}
