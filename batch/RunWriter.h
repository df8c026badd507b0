#pragma once

#include "batch/BatchOptions.h"
#include "batch/RowVerdict.h"

#include <QByteArray>

#include <vector>

class BatchRows;
class DomainListModel;
class EarlierRecords;
class ResultOutput;

// Writes the rows of a run to its output in list order, each as soon as it and every row
// before it have ended: a row that ended after a slow one waits for it. Rows an earlier run
// answered (when continuing) are not written again.
class RunWriter
{
public:
    // The run asks the rows of asked (the distinct domains still to ask); askedRowOf maps each
    // of rows.asked()'s positions to its position in asked, 0 when it is not asked again.
    RunWriter(const BatchOptions &options, const BatchRows &rows, const DomainListModel &asked,
              std::vector<int> askedRowOf, const EarlierRecords *earlier, ResultOutput &output);

    // What goes before the first row: a line end when the file's last line is unfinished, the
    // csv byte-order mark and header when the file has none.
    bool begin();
    // The row at this position of asked has ended; writes what can be written now.
    bool rowEnded(int askedPosition, const RowVerdict &verdict, int attempts, qint64 answeredAtMs);
    // Writes every row not yet written (those without an answer as not asked) and, for the
    // block format, its empty line and count.
    bool finish();

    // Rows by what they end with, for the summary and the exit status (rows an earlier run
    // answered included).
    int count(RowVerdict::Kind kind) const { return m_counts[static_cast<int>(kind)]; }
    // Rows without a page by reason, as the summary names them ("超时", "HTTP 503", ...).
    const std::vector<std::pair<QString, int>> &noPageReasons() const { return m_reasons; }
    int rowsWritten() const { return m_next - 1; }

private:
    // What a row ended with, packed: a million rows wait in a few megabytes.
    struct Result
    {
        quint32 answeredAt = 0; // seconds since the epoch
        quint16 httpStatus = 0;
        quint16 attempts = 0;
        RowVerdict::Kind kind = RowVerdict::Kind::NotAsked;
        NoPageReason reason = NoPageReason::Other;
        bool ended = false;

        RowVerdict verdict() const
        {
            RowVerdict v;
            v.kind = kind;
            v.reason = reason;
            v.httpStatus = httpStatus;
            return v;
        }
    };

    bool ready(int row) const;
    bool writeReady();
    bool writeRow(int row);
    void appendRow(int row);
    void countRow(const RowVerdict &verdict);

    const BatchOptions &m_options;
    const BatchRows &m_rows;
    const DomainListModel &m_asked;
    const std::vector<int> m_askedRowOf;
    const EarlierRecords *m_earlier;
    ResultOutput &m_output;
    const bool m_gbk;
    std::vector<Result> m_results; // by position in asked
    int m_next = 1;                // the first row not yet written
    QByteArray m_buffer;
    qint64 m_timeSecond = -1;
    QByteArray m_timeText;
    int m_counts[7] = {};
    std::vector<std::pair<QString, int>> m_reasons;
};
