#pragma once

#include "lookup/Answer.h"

#include <QByteArray>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

class AnswerFormat;
class BatchRows;
class ResultOutput;
class RunPlan;
struct BatchOptions;

// Writes the rows of a run to its output. Into a csv or JSON-lines file each row goes as soon
// as it ends, whatever the rows before it are doing (its record carries its position), and the
// file is put in list order when the run ends; standard output and the block format, whose lines
// carry no position, get the rows in list order, each as soon as it and every row before it have
// ended. Rows the plan takes from an earlier run's file are not written again.
class RunWriter
{
public:
    RunWriter(const BatchOptions &options, const BatchRows &rows, const RunPlan &plan,
              ResultOutput &output);
    ~RunWriter();

    // What goes before the first row: a line end when the file's last line is unfinished, the
    // csv byte-order mark and header when the file has none.
    bool begin();
    // The domain at this position of rows' distinct domains has its answer; writes what can
    // be written now. A domain cut off by the run's end ends too, with what it got.
    bool rowEnded(int askedPosition, const Answer &answer);
    // Writes every row not yet written (those without an answer as not asked) and, for the
    // block format, its empty line and count.
    bool finish();

    // Counts the rows whose records have reached the output since the last time.
    void settle();
    // Rows in the output by what they end with, for the summary and the exit status (rows an
    // earlier run answered included), as of the last settle(). A row whose record did not
    // reach the output (a write failed before it got there) is not counted.
    int count(Answer::Kind kind) const { return m_counts[static_cast<int>(kind)]; }
    // Rows without a page by reason, as the summary names them ("超时", "HTTP 503", ...).
    const std::vector<std::pair<QString, int>> &noPageReasons() const { return m_reasons; }
    // Rows answered (registered, unregistered, deleted) by the source that answered them.
    const std::vector<std::pair<QString, int>> &answersBySource() const { return m_bySource; }
    // Rows of the list whose answer is known by now (invalid lines and rows of the file being
    // continued included), and of those, the ones without a page: for the progress line, which
    // counts as the summary does.
    int rowsEnded() const { return m_rowsEnded; }
    // Rows taken from the file being continued, and rows whose domain this run asked.
    int rowsFromEarlier() const { return m_rowsFromEarlier; }
    int rowsAskedNow() const { return m_rowsAskedNow; }
    int rowsEndedWithoutPage() const { return m_rowsWithoutPage; }
    // Rows of the list whose record never got into the output.
    int rowsNotWritten() const;

    // The format this writer writes, also for reading the output back.
    const AnswerFormat &format() const { return *m_format; }
    // Whether the rows go out in list order; otherwise the file is to be put in order at the end.
    bool inListOrder() const { return m_inListOrder; }
    // Where this run's records start in the file: what lies before was there before the run.
    qint64 runStart() const { return m_runStart; }

private:
    // What a domain's answer came to, packed: a million rows wait in a few megabytes. The
    // texts, when there are any, are kept in m_texts.
    struct Stored
    {
        quint32 answeredAt = 0; // seconds since the epoch; 0: no answer came
        quint32 textsAt = 0;    // 1 + the offset of its texts in m_texts; 0: none
        qint32 approvedDay = 0; // the approval date as a Julian day; 0: none
        quint16 httpStatus = 0;
        quint16 attempts = 0;
        Answer::Kind kind = Answer::Kind::NotAsked;
        NoPageReason reason = NoPageReason::Other;
        UnknownReason unknown = UnknownReason::None;
        quint8 source = 0; // 1 + its place in m_sources; 0: none
        bool ended = false;
    };
    void storeTexts(Stored &stored, const Answer &answer);
    void takeTexts(const Stored &stored, Answer &answer) const;

    bool ready(int row) const;
    bool writeReady();
    bool writePlacesOf(int askedPosition);
    bool writeRow(int row);
    // The row's answer; without its texts (number, holder) when only its kind, reason and
    // source are wanted, as for counting.
    Answer answerOf(int row, bool withTexts = true) const;
    void countRow(const Answer &answer);

    const BatchOptions &m_options;
    const BatchRows &m_rows;
    const RunPlan &m_plan;
    ResultOutput &m_output;
    std::unique_ptr<AnswerFormat> m_format;
    const bool m_inListOrder;
    qint64 m_runStart = 0;
    // Out of list order: the places of each distinct domain, as the first and then each next.
    std::vector<int> m_firstPlace; // by position among the distinct domains
    std::vector<int> m_nextPlace;  // by row; 0: the last

    std::vector<Stored> m_stored; // by position among the distinct domains
    // The rows each distinct domain answers (those of the file being continued left out).
    std::vector<int> m_placesToAsk;
    int m_rowsEnded = 0;
    int m_rowsWithoutPage = 0;
    int m_rowsFromEarlier = 0;
    int m_rowsAskedNow = 0;
    // Of each answer with a number: the number, the holder and its kind, each as its length
    // (4 bytes) and its UTF-8.
    QByteArray m_texts;
    // The names of the sources that answered: few, however many rows.
    QStringList m_sources;
    int m_next = 1; // the first row not yet written
    int m_written = 0;
    int m_counts[Answer::kKinds] = {};
    std::vector<std::pair<QString, int>> m_reasons;
    std::vector<std::pair<QString, int>> m_bySource;
    // Rows handed to the output and not yet known to have reached it, with the number of the
    // write that carried each.
    std::deque<std::pair<qint64, int>> m_inTransit;
};
