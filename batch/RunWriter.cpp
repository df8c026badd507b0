#include "batch/RunWriter.h"

#include "batch/AnswerFormat.h"
#include "batch/BatchOptions.h"
#include "batch/BatchRows.h"
#include "batch/ResultOutput.h"
#include "batch/RunPlan.h"

#include <cstring>
#include <limits>

using Format = BatchOptions::Format;

namespace {

bool endsWithLineEnd(const QByteArray &tail)
{
    return tail.endsWith('\n') || tail.endsWith('\r');
}

template<typename Small> Small clamped(qint64 value)
{
    return Small(std::clamp<qint64>(value, 0, std::numeric_limits<Small>::max()));
}

} // namespace

RunWriter::RunWriter(const BatchOptions &options, const BatchRows &rows, const RunPlan &plan,
                     ResultOutput &output)
    : m_options(options), m_rows(rows), m_plan(plan), m_output(output),
      m_format(answerFormatFor(options.format, options.outputInCodePage())),
      m_inListOrder(!output.isFile() || !m_format->canRead()),
      m_stored(size_t(rows.askedCount()) + 1), m_placesToAsk(size_t(rows.askedCount()) + 1, 0)
{
    for (int row = 1; row <= rows.count(); ++row) {
        if (const int asked = rows.askedPosition(row); asked > 0 && !plan.fromEarlier(row))
            ++m_placesToAsk[size_t(asked)];
        else
            ++m_rowsEnded;
        if (plan.fromEarlier(row))
            ++m_rowsFromEarlier;
    }
    if (m_inListOrder)
        return;
    m_firstPlace.assign(size_t(rows.askedCount()) + 1, 0);
    m_nextPlace.assign(size_t(rows.count()) + 1, 0);
    for (int row = rows.count(); row >= 1; --row) {
        if (const int asked = rows.askedPosition(row); asked > 0) {
            m_nextPlace[size_t(row)] = m_firstPlace[size_t(asked)];
            m_firstPlace[size_t(asked)] = row;
        }
    }
}

RunWriter::~RunWriter() = default;

bool RunWriter::begin()
{
    QByteArray head;
    const bool toFile = m_output.isFile();
    const QByteArray &tail = m_output.tailAtOpen();
    const bool fileEmpty = !toFile || m_output.sizeAtOpen() == 0;
    // A continued run has cut off what an interruption left half-written; any other run
    // starts its rows on a line of their own.
    if (toFile && !fileEmpty && !endsWithLineEnd(tail) && !m_options.resume)
        head.append(m_format->lineEnd());
    if (const QByteArray header = m_format->header(); !header.isEmpty()) {
        QByteArrayView start(m_output.headAtOpen());
        if (start.startsWith("\xef\xbb\xbf"))
            start = start.sliced(3);
        // A file that has the header does not get it again.
        if (fileEmpty || !start.startsWith(header)) {
            if (toFile && fileEmpty)
                head.append(m_format->byteOrderMark());
            head.append(header);
        }
    }
    if (m_output.write(head) != head.size())
        return false;
    m_runStart = m_output.sizeAtOpen() + head.size();
    if (m_inListOrder)
        return writeReady();
    // Lines that are no host names have their answer already, and so do the rows of the file
    // being continued (counted, not written again).
    for (int row = 1; row <= m_rows.count(); ++row) {
        if ((m_rows.askedPosition(row) == 0 || m_plan.fromEarlier(row)) && !writeRow(row))
            return false;
    }
    return true;
}

bool RunWriter::writePlacesOf(int askedPosition)
{
    for (int row = m_firstPlace[size_t(askedPosition)]; row > 0; row = m_nextPlace[size_t(row)]) {
        if (!m_plan.fromEarlier(row) && !writeRow(row))
            return false;
    }
    return true;
}

bool RunWriter::ready(int row) const
{
    const int asked = m_rows.askedPosition(row);
    return asked == 0 || m_plan.fromEarlier(row) || m_stored[size_t(asked)].ended;
}

bool RunWriter::rowEnded(int askedPosition, const Answer &answer)
{
    m_rowsEnded += m_placesToAsk[size_t(askedPosition)];
    if (answer.kind == Answer::Kind::NoPage)
        m_rowsWithoutPage += m_placesToAsk[size_t(askedPosition)];
    if (answer.attempts > 0)
        m_rowsAskedNow += m_placesToAsk[size_t(askedPosition)];
    Stored &stored = m_stored[size_t(askedPosition)];
    stored = {clamped<quint32>(answer.answeredAtMs / 1000),
              0,
              clamped<quint16>(answer.httpStatus),
              clamped<quint16>(answer.attempts),
              answer.kind,
              answer.reason,
              true};
    if (answer.kind == Answer::Kind::Registered) {
        const QByteArray number = answer.number.toUtf8();
        const quint32 length = quint32(number.size());
        stored.numberAt = quint32(m_numbers.size()) + 1;
        m_numbers.append(reinterpret_cast<const char *>(&length), sizeof length);
        m_numbers.append(number);
    }
    return m_inListOrder ? writeReady() : writePlacesOf(askedPosition);
}

Answer RunWriter::answerOf(int row) const
{
    const int asked = m_rows.askedPosition(row);
    if (asked == 0)
        return Answer::invalidLine(m_rows.invalidReason(row));
    const Stored &stored = m_stored[size_t(asked)];
    Answer answer = Answer::of(stored.kind);
    answer.reason = stored.reason;
    answer.httpStatus = stored.httpStatus;
    answer.attempts = stored.attempts;
    answer.answeredAtMs = qint64(stored.answeredAt) * 1000;
    if (stored.numberAt > 0) {
        quint32 length = 0;
        std::memcpy(&length, m_numbers.constData() + stored.numberAt - 1, sizeof length);
        answer.number = QString::fromUtf8(
            m_numbers.constData() + stored.numberAt - 1 + sizeof length, qsizetype(length));
    }
    return answer;
}

bool RunWriter::writeRow(int row)
{
    if (m_plan.fromEarlier(row)) {
        countRow(Answer::of(m_plan.earlierKind(row)));
        ++m_written;
        return true;
    }
    // One record at a time: a write that fails half-way keeps the whole ones before it.
    const Answer answer = answerOf(row);
    if (!m_format->write(m_output, {row, m_rows.domain(row), answer}))
        return false;
    m_inTransit.emplace_back(m_output.piecesTaken(), row);
    // Rows that waited for a slow one go out in pieces, not gathered whole.
    const bool flushed = m_output.flushIfFull();
    settle();
    return flushed;
}

void RunWriter::settle()
{
    while (!m_inTransit.empty() && m_inTransit.front().first <= m_output.piecesDelivered()) {
        countRow(answerOf(m_inTransit.front().second));
        ++m_written;
        m_inTransit.pop_front();
    }
}

bool RunWriter::writeReady()
{
    const int rows = m_rows.count();
    while (m_next <= rows && ready(m_next)) {
        if (!writeRow(m_next++))
            return false;
    }
    return m_output.flushIfFull();
}

bool RunWriter::finish()
{
    const int rows = m_rows.count();
    if (m_inListOrder) {
        while (m_next <= rows) {
            if (!writeRow(m_next++))
                return false;
        }
    } else {
        // The domains the run did not get to, as not asked.
        for (int asked = 1; asked <= m_rows.askedCount(); ++asked) {
            if (!m_stored[size_t(asked)].ended && !writePlacesOf(asked))
                return false;
        }
    }
    const bool written = m_format->writeEnd(m_output, rows) && m_output.sync();
    settle();
    return written;
}

int RunWriter::rowsNotWritten() const
{
    return m_rows.count() - m_written;
}

void RunWriter::countRow(const Answer &answer)
{
    ++m_counts[static_cast<int>(answer.kind)];
    if (answer.kind != Answer::Kind::NoPage)
        return;
    const QString reason = answer.reasonText();
    for (auto &[text, count] : m_reasons) {
        if (text == reason) {
            ++count;
            return;
        }
    }
    m_reasons.emplace_back(reason, 1);
}
