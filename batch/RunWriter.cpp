#include "batch/RunWriter.h"

#include "batch/BatchRows.h"
#include "batch/EarlierRecords.h"
#include "batch/ResultOutput.h"
#include "domains/DomainListModel.h"
#include "domains/ExportWriter.h"
#include "domains/ResultFormats.h"
#include "lookup/LookupTexts.h"
#include "platform/AnsiText.h"

#include <QDateTime>

#include <array>

using namespace Qt::StringLiterals;
using Format = BatchOptions::Format;

namespace {

bool endsWithLineEnd(const QByteArray &tail)
{
    return tail.endsWith('\n') || tail.endsWith('\r');
}

} // namespace

RunWriter::RunWriter(const BatchOptions &options, const BatchRows &rows,
                     const DomainListModel &asked, std::vector<int> askedRowOf,
                     const EarlierRecords *earlier, ResultOutput &output)
    : m_options(options), m_rows(rows), m_asked(asked), m_askedRowOf(std::move(askedRowOf)),
      m_earlier(earlier), m_output(output), m_gbk(options.outputInCodePage()),
      m_results(size_t(asked.count()) + 1)
{
}

bool RunWriter::begin()
{
    QByteArray head;
    const bool toFile = m_output.isFile();
    const QByteArray &tail = m_output.tailAtOpen();
    const bool fileEmpty = !toFile || m_output.sizeAtOpen() == 0;
    // A continued run has cut off what an interruption left half-written; any other run
    // starts its rows on a line of their own.
    if (toFile && !fileEmpty && !endsWithLineEnd(tail) && !m_earlier)
        head.append(m_options.format == Format::Jsonl ? "\n" : "\r\n");
    if (m_options.format == Format::Csv) {
        const QByteArray utf8Header = ResultFormats::csvHeader();
        const QByteArray header =
            m_gbk ? AnsiText::encode(QString::fromUtf8(utf8Header)) : utf8Header;
        QByteArrayView start(m_output.headAtOpen());
        if (start.startsWith("\xef\xbb\xbf"))
            start = start.sliced(3);
        // A file that has the header does not get it again.
        if (fileEmpty || !start.startsWith(header)) {
            // Spreadsheets take a UTF-8 file for one only when it starts with a byte-order mark.
            if (toFile && fileEmpty && !m_gbk)
                head.append("\xef\xbb\xbf");
            head.append(header);
        }
    }
    return m_output.write(head) && writeReady();
}

bool RunWriter::ready(int row) const
{
    const int asked = m_rows.askedPosition(row);
    if (asked == 0)
        return true; // invalid: never asked
    if (m_earlier && m_earlier->answered(row))
        return true; // already in the file
    const int todo = m_askedRowOf[size_t(asked)];
    return todo > 0 && m_results[size_t(todo)].ended;
}

bool RunWriter::rowEnded(int askedPosition, const RowVerdict &verdict, int attempts,
                         qint64 answeredAtMs)
{
    Result &result = m_results[size_t(askedPosition)];
    result = {quint32(answeredAtMs / 1000),
              quint16(verdict.httpStatus),
              quint16(attempts),
              verdict.kind,
              verdict.reason,
              true};
    return writeReady();
}

bool RunWriter::writeRow(int row)
{
    // One record at a time: a write that fails half-way keeps the whole ones before it.
    appendRow(row);
    const bool written = m_buffer.isEmpty() || m_output.write(m_buffer);
    m_buffer.clear();
    // Rows that waited for a slow one go out in pieces, not gathered whole.
    return written && m_output.flushIfFull();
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
    while (m_next <= rows) {
        if (!writeRow(m_next++))
            return false;
    }
    if (m_options.format == Format::Block) {
        const QString trailer = exportBlockTrailer(rows);
        if (!m_output.write(m_gbk ? AnsiText::encode(trailer) : trailer.toUtf8()))
            return false;
    }
    return m_output.sync();
}

void RunWriter::countRow(const RowVerdict &verdict)
{
    ++m_counts[static_cast<int>(verdict.kind)];
    if (verdict.kind != RowVerdict::Kind::NoPage)
        return;
    const QString reason = verdict.reasonText();
    for (auto &[text, count] : m_reasons) {
        if (text == reason) {
            ++count;
            return;
        }
    }
    m_reasons.emplace_back(reason, 1);
}

void RunWriter::appendRow(int row)
{
    if (m_earlier && m_earlier->answered(row)) {
        RowVerdict earlier;
        earlier.kind = m_earlier->kindOf(row);
        countRow(earlier);
        return;
    }
    static const QByteArray querying = LookupTexts::querying.toUtf8();
    const int asked = m_rows.askedPosition(row);
    const int todo = asked > 0 ? m_askedRowOf[size_t(asked)] : 0;
    RowVerdict verdict;
    Result result;
    QByteArrayView numberColumn;
    QByteArrayView status;
    if (asked == 0) {
        verdict.kind = RowVerdict::Kind::Invalid;
        verdict.invalid = m_rows.invalidReason(row);
    } else {
        if (todo > 0) {
            result = m_results[size_t(todo)];
            numberColumn = m_asked.row(todo).utf8(Column::bei);
            status = m_asked.row(todo).utf8(Column::zt);
        }
        // A row the run did not get to reads as one still waiting, as in the window.
        if (status.isEmpty())
            status = querying;
        verdict = result.ended ? result.verdict() : RowVerdict{};
    }
    countRow(verdict);

    const QByteArrayView domain = m_rows.domain(row);
    if (m_options.format == Format::Block) {
        const QString line = exportBlockLine(domain, numberColumn);
        if (m_gbk)
            AnsiText::appendEncoded(line, m_buffer);
        else
            m_buffer.append(line.toUtf8());
        return;
    }
    // The texts of a verdict without a reason are the same for every row: made once.
    static const auto perKind = [](auto make) {
        std::array<QByteArray, 7> texts;
        for (int kind = 0; kind < 7; ++kind)
            texts[size_t(kind)] = make(RowVerdict{static_cast<RowVerdict::Kind>(kind)});
        return texts;
    };
    static const std::array<QByteArray, 7> verdictTexts =
        perKind([](const RowVerdict &v) { return v.text().toUtf8(); });
    static const std::array<QByteArray, 7> verdictNames =
        perKind([](const RowVerdict &v) { return v.name(); });
    const QByteArray &verdictText = verdictTexts[size_t(verdict.kind)];
    const QByteArray &verdictName = verdictNames[size_t(verdict.kind)];
    const bool withReason =
        verdict.kind == RowVerdict::Kind::NoPage || verdict.kind == RowVerdict::Kind::Invalid;
    const QByteArray reasonText = withReason ? verdict.reasonText().toUtf8() : QByteArray();
    const QByteArray reasonName = withReason ? verdict.reasonName() : QByteArray();
    // Answers come many a second: the time's text is made once a second.
    if (result.ended && result.answeredAt != m_timeSecond) {
        m_timeSecond = result.answeredAt;
        m_timeText = QDateTime::fromMSecsSinceEpoch(m_timeSecond * 1000)
                         .toUTC()
                         .toString(Qt::ISODate)
                         .toLatin1();
    }
    const QByteArrayView checkedAt = result.ended ? QByteArrayView(m_timeText) : QByteArrayView();
    ResultFormats::Record record{row,
                                 domain,
                                 numberColumn,
                                 status,
                                 verdictName,
                                 verdictText,
                                 verdict.kind == RowVerdict::Kind::Registered ? numberColumn
                                                                              : QByteArrayView(),
                                 reasonName,
                                 reasonText,
                                 result.attempts,
                                 checkedAt};
    if (m_options.format == Format::Jsonl) {
        ResultFormats::appendJsonlRecord(m_buffer, record);
    } else if (m_gbk) {
        QByteArray utf8;
        ResultFormats::appendCsvRecord(utf8, record);
        AnsiText::appendEncoded(QString::fromUtf8(utf8), m_buffer);
    } else {
        ResultFormats::appendCsvRecord(m_buffer, record);
    }
}
