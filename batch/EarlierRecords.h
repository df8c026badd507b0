#pragma once

#include "lookup/Answer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class AnswerFormat;
class BatchRows;
struct ReadStep;

// The records an earlier run (or several) left in a csv or JSON-lines output, read back for a
// run that continues it.
class EarlierRecords
{
public:
    // One whole record of the file: what it says, and its bytes in the file.
    struct Record
    {
        const ReadStep &read;
        qsizetype start = 0;
        qsizetype end = 0;
    };

    // Reads the file's records and checks that they belong to rows: each record's domain is
    // the row's at its position. A record cut off at the end (by a cut in the middle of a
    // write) is not read. Returns an empty text, or why the file cannot be continued.
    QString read(const QString &path, const AnswerFormat &format, const BatchRows &rows);

    // Whether the row has an answer in the file (registered, unregistered or deleted), and which.
    bool answered(int row) const { return m_best[size_t(row - 1)].answered(); }
    Answer::Kind kindOf(int row) const { return m_best[size_t(row - 1)].kind; }
    // The bytes up to the end of the last whole record (or header): what follows was cut off.
    qsizetype wholeLength() const { return m_wholeLength; }
    // The lines that held a record cut off in the middle of the file: passed over, so that
    // their rows are asked again, and gone once the file is put in order.
    const QList<int> &damagedLines() const { return m_damaged; }

    // Walks the records of a file's bytes in order; false (with why) when a line is no record
    // of this program's. A record cut off in the middle of the file is passed over and its line
    // number noted in damaged. From a place other than the start, only what follows is walked.
    static bool forEach(QByteArrayView bytes, const AnswerFormat &format,
                        const std::function<void(const Record &)> &take, QString &why,
                        QList<int> &damaged, qsizetype *wholeLength = nullptr, qsizetype from = 0);

    // Rewrites the file at path in list order, as one uninterrupted run would have written it:
    // the header (with a byte-order mark if it had one), then for each position its latest
    // record with an answer (registered, unregistered, deleted), or else its latest record,
    // each written again by format (so that records of an older version gain today's columns).
    // With from, the bytes before it stay as they are and only the records after it are put in
    // order (a run appended to a file that held other things). Written beside it and moved over
    // it, so a cut leaves the old file. Returns an empty text or why it failed.
    static QString rewriteInOrder(const QString &path, AnswerFormat &format, int rows,
                                  qsizetype from = 0);

private:
    struct Best
    {
        Answer::Kind kind = Answer::Kind::NotAsked;
        bool present = false;
        bool answered() const { return present && Answer::of(kind).answered(); }
    };
    std::vector<Best> m_best;
    qsizetype m_wholeLength = 0;
    QList<int> m_damaged;
};
