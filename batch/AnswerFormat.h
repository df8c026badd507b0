#pragma once

#include "batch/BatchOptions.h"
#include "lookup/Answer.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class QIODevice;

// One row of a run's output: its place in the list, its domain (UTF-8) and its answer.
struct AnswerRow
{
    int position = 0;
    QByteArrayView domain;
    const Answer &answer;
};

// What reading a file at one place found.
struct ReadStep
{
    enum class What {
        Row,     // a record of a row, in position, domain and answer
        Header,  // the header line
        Blank,   // an empty line, such as one that ended a cut-off line
        CutOff,  // the text ends before the record does: it was cut off while being written
        Damaged, // a record cut off in the middle of the file (a later run appended after it)
        Foreign, // a line that is no record of this program's
    };
    What what = What::CutOff;
    qsizetype next = 0; // where the next record starts
    int position = 0;
    QByteArray domain; // UTF-8, without a formula guard
    Answer answer;
};

// One output format of a batch run. A writer puts each record into the device with a single
// write, so that the device below can keep the file ending after a whole record; csv and JSON
// lines also read their records back, for a run that continues a file.
class AnswerFormat
{
public:
    virtual ~AnswerFormat() = default;

    // What a new file starts with (a byte-order mark), and the header line; empty when none.
    virtual QByteArray byteOrderMark() const { return {}; }
    virtual QByteArray header() const { return {}; }
    // The line end that starts a record on a fresh line after a file's unfinished last line.
    virtual QByteArrayView lineEnd() const { return "\r\n"; }

    virtual bool write(QIODevice &out, const AnswerRow &row) = 0;
    // What follows the last row (the block's count); nothing for the others.
    virtual bool writeEnd(QIODevice &out, int rows);

    virtual bool canRead() const { return false; }
    // The record that starts at `at` of bytes.
    virtual ReadStep read(QByteArrayView bytes, qsizetype at) const;
};

// The writer (and reader) of format, in the code page or in UTF-8.
std::unique_ptr<AnswerFormat> answerFormatFor(BatchOptions::Format format, bool inCodePage);

// The texts an answer shows in the list's columns and the time it came, as every format writes
// them: made once per kind, and the time once per second.
class AnswerTexts
{
public:
    // The number column: the number, or the verdict's words; empty without a page.
    static QByteArray numberColumn(const Answer &answer);
    // The status column: "查询完毕", "查询错误", or "查询中" for a domain that got no page (as
    // the window shows it); empty for a line that is no host name.
    static QByteArrayView status(const Answer &answer);
    static QByteArrayView name(Answer::Kind kind);
    static QByteArrayView word(Answer::Kind kind);
    // ISO 8601 in UTC, to the second; empty when no answer came.
    QByteArrayView checkedAt(const Answer &answer);
    // The answer's time read back; 0 when the text is empty or no time.
    static qint64 timeFrom(QByteArrayView text);
    // An approval date as "2021-03-04", and back; empty and null for none.
    static QString dateText(QDate date);
    static QDate dateFrom(QStringView text);

private:
    qint64 m_second = -1;
    QByteArray m_text;
};
