/*
 * Keeps each distinct domain's answer packed in a Stored slot and writes the list's rows as
 * answers arrive. begin() writes any line end, byte-order mark and header. rowEnded() stores an
 * answer, then either writes every row now ready in list order, or writes that domain's rows at
 * once through the firstPlace/nextPlace chains. finish() writes what remains and the format's end.
 * Each record is queued with the number of the write that carried it, and settle() counts it only
 * once the output reports that write delivered, so the counts match what reached the output.
 */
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

// A tail ending in CR or LF already ends its line, so begin() prepends no line end.
bool endsWithLineEnd(const QByteArray &tail)
{
    return tail.endsWith('\n') || tail.endsWith('\r');
}

// Fits a 64-bit value into a smaller unsigned field: a negative value becomes 0 and a too-large
// one the field's maximum, so 70000 into quint16 gives 65535.
template<typename Small> Small clamped(qint64 value)
{
    return Small(std::clamp<qint64>(value, 0, std::numeric_limits<Small>::max()));
}

} // namespace

// List order is chosen for an output that is not a file and for a format that cannot be read back,
// so only a readable file gets rows out of order.
RunWriter::RunWriter(const BatchOptions &options, const BatchRows &rows, const RunPlan &plan,
                     ResultOutput &output)
    : m_options(options), m_rows(rows), m_plan(plan), m_output(output),
      m_format(answerFormatFor(options.format, options.outputInCodePage())),
      m_inListOrder(!output.isFile() || !m_format->canRead()),
      m_stored(size_t(rows.askedCount()) + 1), m_placesToAsk(size_t(rows.askedCount()) + 1, 0)
{
    // Each row either waits on a domain this run asks, adding to that domain's place count, or is
    // ended from the start as an invalid line or a row of the earlier file; the latter are also
    // counted apart.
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
    // Walking backwards and pushing each row onto the front of its domain's chain leaves the chain
    // in ascending order: rows 2, 5 and 9 of one domain give first 2, next[2]=5, next[5]=9,
    // next[9]=0.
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
    // Standard output counts as empty, so it always gets the header but never a byte-order mark or
    // a leading line end.
    const bool fileEmpty = !toFile || m_output.sizeAtOpen() == 0;
    // A continued run has cut off what an interruption left half-written; any other run
    // starts its rows on a line of their own.
    if (toFile && !fileEmpty && !endsWithLineEnd(tail) && !m_options.resume)
        head.append(m_format->lineEnd());
    if (const QByteArray header = m_format->header(); !header.isEmpty()) {
        QByteArrayView start(m_output.headAtOpen());
        // The UTF-8 byte-order mark is skipped before comparing, so a file this writer began is
        // seen to have its header.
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
    // A 100-byte file that gets a 1-byte line end has this run's records start at 101.
    m_runStart = m_output.sizeAtOpen() + head.size();
    if (m_inListOrder)
        return writeReady();
    // Lines that are no host names have their answer already, and so do the rows of the file
    // being continued (counted, not written again).
    for (int row = 1; row <= m_rows.count(); ++row) {
        // Out of list order, invalid lines get their records now, while rows of the earlier file
        // are only counted by writeRow.
        if ((m_rows.askedPosition(row) == 0 || m_plan.fromEarlier(row)) && !writeRow(row))
            return false;
    }
    return true;
}

bool RunWriter::writePlacesOf(int askedPosition)
{
    // Follows the domain's chain in ascending row order, skipping rows of the earlier file, which
    // begin() already counted.
    for (int row = m_firstPlace[size_t(askedPosition)]; row > 0; row = m_nextPlace[size_t(row)]) {
        if (!m_plan.fromEarlier(row) && !writeRow(row))
            return false;
    }
    return true;
}

bool RunWriter::ready(int row) const
{
    const int asked = m_rows.askedPosition(row);
    // A row can go out once it is an invalid line, comes from the earlier file, or its domain's
    // answer has been stored.
    return asked == 0 || m_plan.fromEarlier(row) || m_stored[size_t(asked)].ended;
}

bool RunWriter::rowEnded(int askedPosition, const Answer &answer)
{
    // Every row waiting on this domain ends together: a domain on three rows adds 3 to each count.
    m_rowsEnded += m_placesToAsk[size_t(askedPosition)];
    if (answer.kind == Answer::Kind::NoPage)
        m_rowsWithoutPage += m_placesToAsk[size_t(askedPosition)];
    // Only an answer with at least one attempt counts its rows as asked by this run.
    if (answer.attempts > 0)
        m_rowsAskedNow += m_placesToAsk[size_t(askedPosition)];
    Stored &stored = m_stored[size_t(askedPosition)];
    stored = {clamped<quint32>(answer.answeredAtMs / 1000),
              0,
              answer.approvedOn.isValid() ? qint32(answer.approvedOn.toJulianDay()) : 0,
              clamped<quint16>(answer.httpStatus),
              clamped<quint16>(answer.attempts),
              answer.kind,
              answer.reason,
              answer.unknown,
              0,
              true};
    if (!answer.source.isEmpty()) {
        qsizetype place = m_sources.indexOf(answer.source);
        // Sources are numbered in one byte with 0 for none, so at most 255 names are kept; a later
        // new name keeps place -1 and is stored as 0, no source.
        if (place < 0 && m_sources.size() < 255) {
            m_sources.append(answer.source);
            place = m_sources.size() - 1;
        }
        stored.source = quint8(place + 1);
    }
    storeTexts(stored, answer);
    // In list order the answer may free a run of waiting rows; otherwise only this domain's rows
    // are written.
    return m_inListOrder ? writeReady() : writePlacesOf(askedPosition);
}

Answer RunWriter::answerOf(int row, bool withTexts) const
{
    const int asked = m_rows.askedPosition(row);
    // An invalid line has no stored slot; its answer is rebuilt from the line's reason each time.
    if (asked == 0)
        return Answer::invalidLine(m_rows.invalidReason(row));
    const Stored &stored = m_stored[size_t(asked)];
    Answer answer = Answer::of(stored.kind);
    answer.reason = stored.reason;
    answer.httpStatus = stored.httpStatus;
    answer.attempts = stored.attempts;
    // Stored in whole seconds, so milliseconds are lost: 1234567 ms comes back as 1234000.
    answer.answeredAtMs = qint64(stored.answeredAt) * 1000;
    answer.unknown = stored.unknown;
    if (stored.source > 0)
        answer.source = m_sources[stored.source - 1];
    if (stored.approvedDay != 0)
        answer.approvedOn = QDate::fromJulianDay(stored.approvedDay);
    if (withTexts)
        takeTexts(stored, answer);
    return answer;
}

void RunWriter::storeTexts(Stored &stored, const Answer &answer)
{
    // A domain with none of the three texts stores nothing, leaving textsAt 0.
    if (answer.number.isEmpty() && answer.holder.isEmpty() && answer.holderKind.isEmpty())
        return;
    // Offset plus one so that 0 can mean none: texts appended to an empty buffer get textsAt 1.
    stored.textsAt = quint32(m_texts.size()) + 1;
    for (const QString &text : {answer.number, answer.holder, answer.holderKind}) {
        const QByteArray utf8 = text.toUtf8();
        const quint32 length = quint32(utf8.size());
        // Each text as a 4-byte length in host byte order, then its bytes; takeTexts reads the
        // three back in the same order.
        m_texts.append(reinterpret_cast<const char *>(&length), sizeof length);
        m_texts.append(utf8);
    }
}

void RunWriter::takeTexts(const Stored &stored, Answer &answer) const
{
    if (stored.textsAt == 0)
        return;
    const char *at = m_texts.constData() + stored.textsAt - 1;
    for (QString *text : {&answer.number, &answer.holder, &answer.holderKind}) {
        quint32 length = 0;
        std::memcpy(&length, at, sizeof length);
        *text = QString::fromUtf8(at + sizeof length, qsizetype(length));
        at += sizeof length + length;
    }
}

bool RunWriter::writeRow(int row)
{
    // A row of the earlier file is already in the output, so it is counted and marked written
    // without a record.
    if (m_plan.fromEarlier(row)) {
        countRow(Answer::of(m_plan.earlierKind(row)));
        ++m_written;
        return true;
    }
    // One record at a time: a write that fails half-way keeps the whole ones before it.
    const Answer answer = answerOf(row);
    if (!m_format->write(m_output, {row, m_rows.domain(row), answer}))
        return false;
    // Paired with the output's count of writes taken; settle() counts the row once that many
    // writes are delivered.
    m_inTransit.emplace_back(m_output.piecesTaken(), row);
    // Rows that waited for a slow one go out in pieces, not gathered whole.
    const bool flushed = m_output.flushIfFull();
    settle();
    return flushed;
}

void RunWriter::settle()
{
    // Records are delivered in order, so checking the front is enough; after a failed write it and
    // every entry behind it stay uncounted.
    while (!m_inTransit.empty() && m_inTransit.front().first <= m_output.piecesDelivered()) {
        // Counting needs only kind, reason and source, so the texts are not unpacked.
        countRow(answerOf(m_inTransit.front().second, false));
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
        // Rows whose domain never answered are written from their default slot, kind NotAsked.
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
    // The last sync hands everything gathered to the system, so settle() can count the final
    // records.
    const bool written = m_format->writeEnd(m_output, rows) && m_output.sync();
    settle();
    return written;
}

int RunWriter::rowsNotWritten() const
{
    // Rows handed out but never delivered are missing from m_written and count here.
    return m_rows.count() - m_written;
}

namespace {

// A linear search over a few names; a new name is appended with count 1, keeping first-seen order.
void countIn(std::vector<std::pair<QString, int>> &counts, const QString &name)
{
    for (auto &[text, count] : counts) {
        if (text == name) {
            ++count;
            return;
        }
    }
    counts.emplace_back(name, 1);
}

} // namespace

void RunWriter::countRow(const Answer &answer)
{
    ++m_counts[static_cast<int>(answer.kind)];
    // Only answered rows are counted by source.
    if (answer.answered() && !answer.source.isEmpty())
        countIn(m_bySource, answer.source);
    if (answer.kind == Answer::Kind::NoPage)
        countIn(m_reasons, answer.reasonText());
}
