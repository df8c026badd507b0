#include "lookup/BatchRun.h"

#include "lookup/RefusalStatuses.h"
#include "lookup/RowLookup.h"

#include <QDateTime>

#include <algorithm>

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
    : QObject(parent), m_fetcher(fetcher), m_lookupHost(std::move(lookupHost))
{
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &BatchRun::pump);
}

BatchRun::~BatchRun()
{
    dropFetches();
}

void BatchRun::start(DomainAt domainAt, int count)
{
    if (m_state != State::Idle)
        return;
    m_state = State::Running;
    m_domainAt = std::move(domainAt);
    m_next = 1;
    m_last = count;
    m_retries.clear();
    m_lastStartMs = -1;
    m_spacingMs = m_settings.delayMs;
    m_waitUntilMs = -1;
    m_slowedAtMs = -1;
    m_bodyCapBefore = m_fetcher.maxBodyBytes();
    m_fetcher.setMaxBodyBytes(std::min(m_bodyCapBefore, bodyCapFor(m_settings.jobs)));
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
        answer.attempts = asked.attempt + 1;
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
        // A row waiting for another try is not in flight: it ends here without a page.
        std::vector<Retry> dropped;
        dropped.swap(m_retries);
        for (const Retry &retry : dropped)
            endRow(retry.index, retry.lastAnswer);
        if (m_inFlight.empty())
            finish(m_next <= m_last ? Outcome::Stopped : Outcome::Complete);
        return;
    }

    while (m_state == State::Running && rowsInFlight() < m_settings.jobs) {
        const qint64 now = m_clock.elapsed();
        const auto due =
            std::min_element(m_retries.begin(), m_retries.end(),
                             [](const Retry &a, const Retry &b) { return a.dueMs < b.dueMs; });
        const bool retryDue = due != m_retries.end() && due->dueMs <= now;
        if (!retryDue && m_next > m_last) {
            // Only retries that are not yet due are left, if anything.
            if (due != m_retries.end())
                m_wake.start(static_cast<int>(due->dueMs - now));
            break;
        }
        const qint64 startAt =
            std::max(m_waitUntilMs, m_lastStartMs >= 0 ? m_lastStartMs + m_spacingMs : 0);
        if (startAt > now) {
            m_wake.start(static_cast<int>(startAt - now));
            return;
        }
        if (retryDue) {
            const Retry retry = *due;
            m_retries.erase(due);
            ask(retry.index, retry.attempt, retry.firstStartMs);
        } else {
            const int index = m_next++;
            Q_EMIT rowStarting(index);
            if (m_state != State::Running) {
                // Stopped or cancelled by whoever watched the start: the row stays unasked.
                --m_next;
                break;
            }
            ++m_rowsStarted;
            ask(index, 0);
        }
    }
    // A stop asked for by whoever watched a row start has posted its own pump.
    if (m_state == State::Running && m_inFlight.empty() && !rowsLeft())
        finish(Outcome::Complete);
}

void BatchRun::ask(int index, int attempt, qint64 firstStartMs)
{
    Q_EMIT rowAsked(index);
    const QString address = RowLookup::lookupAddress(m_lookupHost, m_domainAt(index));
    const quint64 token = ++m_lastToken;
    m_lastStartMs = m_clock.elapsed();
    ++m_requestsSent;
    const PageFetcher::FetchId fetch = m_fetcher.startFetch(
        address, [this, token](const FetchResult &result) { answered(token, result); });
    m_inFlight.emplace(token, Asked{index, attempt, fetch, m_lastStartMs,
                                    firstStartMs >= 0 ? firstStartMs : m_lastStartMs});
}

void BatchRun::answered(quint64 token, FetchResult fetch)
{
    const auto found = m_inFlight.find(token);
    if (found == m_inFlight.end())
        return;
    const Asked asked = found->second;
    m_inFlight.erase(found);

    const bool complete = fetch.hasPage() || fetch.reason == NoPageReason::EmptyAnswer;
    const bool refused = m_settings.refusalsAreNoPage && complete && isRefusal(fetch.httpStatus);
    if (refused) {
        // The site's busy page says nothing about the domain: the row keeps what it shows.
        fetch.page.clear();
        fetch.reason = NoPageReason::HttpStatus;
    }
    if (m_settings.refusalsAreNoPage)
        paceAfter(fetch, refused, asked.startedMs);

    Answer answer = RowLookup::answerOf(fetch);
    answer.attempts = asked.attempt + 1;
    answer.answeredAtMs = QDateTime::currentMSecsSinceEpoch();
    if (!answer.fromPage() && asked.attempt < m_settings.retries && m_state == State::Running) {
        qint64 pause = std::min<qint64>(
            qint64(m_settings.retryPauseMs) << std::min(asked.attempt, 20), kLongestRetryPauseMs);
        if (fetch.retryAfterMs >= 0)
            pause = std::max<qint64>(pause, fetch.retryAfterMs);
        m_retries.push_back(
            {asked.index, asked.attempt + 1, msFromNow(pause), answer, asked.firstStartMs});
    } else {
        endRow(asked.index, answer);
    }
    if (!m_settings.yieldBetweenRows && m_state == State::Running)
        pump();
    else
        schedulePump();
}

void BatchRun::paceAfter(const FetchResult &fetch, bool refused, qint64 startedMs)
{
    // Answers to requests that were already on their way when the run last slowed down were
    // asked at the old pace: they neither slow it again nor count toward its recovery.
    const bool sentAtThisPace = startedMs >= m_slowedAtMs;
    if (refused && asksToSlowDown(fetch.httpStatus)) {
        const qint64 now = m_clock.elapsed();
        if (fetch.retryAfterMs >= 0)
            m_waitUntilMs = std::max(m_waitUntilMs, msFromNow(fetch.retryAfterMs));
        if (sentAtThisPace) {
            const qint64 slower = std::max<qint64>(kSlowSpacingMs, 2 * qint64(m_spacingMs));
            m_spacingMs =
                std::max(m_settings.delayMs, int(std::min<qint64>(kSlowestSpacingMs, slower)));
            m_slowedAtMs = now;
        }
    } else if (!refused && fetch.httpStatus > 0 && sentAtThisPace &&
               m_spacingMs > m_settings.delayMs) {
        int slowdown = m_spacingMs - m_settings.delayMs;
        slowdown -= std::max(1, slowdown / kRecoveryDivisor);
        if (slowdown < kNegligibleSlowdownMs)
            slowdown = 0;
        m_spacingMs = m_settings.delayMs + slowdown;
    }
}

qint64 BatchRun::msFromNow(qint64 ms) const
{
    // The clock counts whole milliseconds, rounded down: one more keeps a wait from ending a
    // fraction early.
    return m_clock.elapsed() + ms + 1;
}

BatchRun::Pacing BatchRun::pacing() const
{
    Pacing pacing;
    pacing.spacingMs = m_spacingMs;
    if (m_state != State::Idle && m_waitUntilMs >= 0)
        pacing.waitMs = std::max<qint64>(0, m_waitUntilMs - m_clock.elapsed());
    pacing.slowedBySite = m_spacingMs > m_settings.delayMs || pacing.waitMs > 0;
    return pacing;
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
        consider(asked.index, asked.attempt + 1, asked.firstStartMs);
    // A row waiting for its next try: the try it had last.
    for (const Retry &retry : m_retries)
        consider(retry.index, retry.attempt, retry.firstStartMs);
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
