#pragma once

#include "lookup/BatchRun.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

class RunWriter;

// Progress on standard error: on a terminal one line rewritten in place, otherwise a plain line
// now and then, so that a log holds no control characters.
class ProgressLine
{
public:
    // Counts the rows of the list as the summary does (writer's rows of total); names a domain
    // that has waited longer than slowAfterMs, found through domainAt.
    ProgressLine(const BatchRun &run, const RunWriter &writer, int total,
                 BatchRun::DomainAt domainAt, int slowAfterMs, bool quiet);

    double seconds() const { return m_clock.elapsed() / 1000.0; }
    // A line of its own, between progress lines.
    void note(QStringView text);
    // The last line; no progress after it.
    void finish(const QString &summary);

private:
    void show();
    void clear();

    const BatchRun &m_run;
    const RunWriter &m_writer;
    const int m_total;
    const BatchRun::DomainAt m_domainAt;
    const int m_slowAfterMs;
    // Rows known before the run asked anything: they say nothing of its speed.
    int m_doneAtStart = -1;
    const bool m_quiet;
    const bool m_terminal;
    bool m_shown = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
