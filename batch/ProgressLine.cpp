/*
 * Shows progress on standard error on a timer: every 250 ms on a terminal, redrawn in place with a
 * carriage return and erase-to-end, or every 5 s elsewhere as a new line. note and finish first
 * wipe a line drawn in place, so their text starts at the line's beginning.
 */
#include "batch/ProgressLine.h"

#include "batch/BatchTexts.h"
#include "batch/RunWriter.h"
#include "platform/StandardStreams.h"

using namespace Qt::StringLiterals;
using StandardStreams::writeToStandardError;

ProgressLine::ProgressLine(const BatchRun &run, const RunWriter &writer, int total,
                           BatchRun::DomainAt domainAt, int slowAfterMs, bool quiet)
    : m_run(run), m_writer(writer), m_total(total), m_domainAt(std::move(domainAt)),
      m_slowAfterMs(slowAfterMs), m_quiet(quiet),
      m_terminal(StandardStreams::isTerminal(StandardStreams::kErr))
{
    m_clock.start();
    if (m_quiet)
        return;
    m_timer.setInterval(m_terminal ? 250 : 5000);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { show(); });
    m_timer.start();
}

void ProgressLine::note(QStringView text)
{
    if (m_quiet)
        return;
    clear();
    writeToStandardError(text.toString() % u"\n"_s);
}

void ProgressLine::finish(const QString &summary)
{
    m_timer.stop();
    if (m_quiet)
        return;
    clear();
    writeToStandardError(summary % u"\n"_s);
}

void ProgressLine::show()
{
    const int done = m_writer.rowsEnded();
    // The first tick fixes the baseline, so rows already counted at the start do not inflate the
    // rate: 400 then, 460 after 30 s gives 2 rows a second.
    if (m_doneAtStart < 0)
        m_doneAtStart = done;
    const double elapsed = seconds();
    const double rate = elapsed > 0 ? (done - m_doneAtStart) / elapsed : 0;
    // -1 when no rate is known yet.
    const double left = rate > 0 ? (m_total - done) / rate : -1;
    QString line = BatchTexts::progress(done, m_total, rate, left, m_writer.rowsEndedWithoutPage(),
                                        m_run.pacing());
    const BatchRun::Waiting waiting = m_run.longestWaiting();
    if (waiting.index > 0 && waiting.waitedMs > m_slowAfterMs)
        line += BatchTexts::waitingFor(m_domainAt(waiting.index), waiting.attempt,
                                       waiting.waitedMs / 1000.0);
    if (m_terminal) {
        writeToStandardError(u"\r"_s % line % u"\x1b[K"_s);
        // Set only on a terminal, so clear never writes control characters into a log.
        m_shown = true;
    } else {
        writeToStandardError(line % u"\n"_s);
    }
}

void ProgressLine::clear()
{
    if (m_shown)
        writeToStandardError(u"\r\x1b[K"_s);
    m_shown = false;
}
