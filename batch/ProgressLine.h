#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

class BatchRun;

// Progress on standard error: on a terminal one line rewritten in place, otherwise a plain line
// now and then, so that a log holds no control characters.
class ProgressLine
{
public:
    ProgressLine(const BatchRun &run, int total, bool quiet);

    double seconds() const { return m_clock.elapsed() / 1000.0; }
    // A line of its own, between progress lines.
    void note(QStringView text);
    // The last line; no progress after it.
    void finish(const QString &summary);

private:
    void show();
    void clear();

    const BatchRun &m_run;
    const int m_total;
    const bool m_quiet;
    const bool m_terminal;
    bool m_shown = false;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
