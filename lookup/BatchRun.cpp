#include "lookup/BatchRun.h"

#include "lookup/RowLookup.h"

#include <algorithm>

namespace {
// However many retries a row gets, it waits at most this long for the next one.
constexpr qint64 kLongestRetryPauseMs = 60000;
} // namespace

BatchRun::BatchRun(DomainListModel &list, PageFetcher &fetcher, QString lookupHost, QObject *parent)
    : QObject(parent), m_list(list), m_fetcher(fetcher), m_lookupHost(std::move(lookupHost))
{
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &BatchRun::pump);
}

BatchRun::~BatchRun()
{
    dropFetches();
}

void BatchRun::start(int first, int last)
{
    if (m_state != State::Idle)
        return;
    m_state = State::Running;
    m_next = first;
    m_last = last;
    m_retries.clear();
    m_lastStartMs = -1;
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
    dropFetches();
    m_retries.clear();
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
            endRow(retry.position, retry.lastVerdict);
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
        if (m_settings.delayMs > 0 && m_lastStartMs >= 0 &&
            now - m_lastStartMs < m_settings.delayMs) {
            m_wake.start(static_cast<int>(m_lastStartMs + m_settings.delayMs - now));
            return;
        }
        if (retryDue) {
            const Retry retry = *due;
            m_retries.erase(due);
            ask(retry.position, retry.attempt);
        } else {
            const int position = m_next++;
            Q_EMIT rowStarting(position);
            if (m_state != State::Running) {
                // Stopped or cancelled by whoever watched the start: the row stays unasked.
                --m_next;
                break;
            }
            ++m_rowsStarted;
            ask(position, 0);
        }
    }
    // A stop asked for by whoever watched a row start has posted its own pump.
    if (m_state == State::Running && m_inFlight.empty() && !rowsLeft())
        finish(Outcome::Complete);
}

void BatchRun::ask(int position, int attempt)
{
    const QString address = RowLookup::askRow(m_list, position, m_lookupHost);
    const quint64 token = ++m_lastToken;
    m_lastStartMs = m_clock.elapsed();
    ++m_requestsSent;
    const PageFetcher::FetchId fetch = m_fetcher.startFetch(
        address, [this, token](const FetchResult &result) { answered(token, result); });
    m_inFlight.emplace(token, Asked{position, attempt, fetch});
}

void BatchRun::answered(quint64 token, const FetchResult &fetch)
{
    const auto found = m_inFlight.find(token);
    if (found == m_inFlight.end())
        return;
    const Asked asked = found->second;
    m_inFlight.erase(found);

    const Verdict verdict = RowLookup::answerRow(m_list, asked.position, fetch);
    if (!verdict.hasPage() && asked.attempt < m_settings.retries && m_state == State::Running) {
        const qint64 pause = std::min<qint64>(
            qint64(m_settings.retryPauseMs) << std::min(asked.attempt, 20), kLongestRetryPauseMs);
        m_retries.push_back(
            {asked.position, asked.attempt + 1, m_clock.elapsed() + pause, verdict});
    } else {
        endRow(asked.position, verdict);
    }
    if (!m_settings.yieldBetweenRows && m_state == State::Running)
        pump();
    else
        schedulePump();
}

void BatchRun::endRow(int position, const Verdict &verdict)
{
    ++m_rowsDone;
    ++m_counts.byKind[static_cast<int>(verdict.kind)];
    Q_EMIT rowFinished(position, verdict);
}

void BatchRun::finish(Outcome outcome)
{
    m_state = State::Idle;
    m_wake.stop();
    Q_EMIT finished(outcome);
}
