#pragma once

#include "batch/AnswerFormat.h"

#include <QList>

#include <optional>

// The rows of a run as csv (RFC 4180, CR LF), for spreadsheets: the list's four columns, then
// 结论, 原因, 尝试次数 and 查询时间, then which source answered and what it knew: 来源, 主办单位,
// 单位性质 and 审核日期. In UTF-8 (a new file starts with a byte-order mark, so that
// spreadsheets take it for UTF-8) or in the code page.
class CsvFormat : public AnswerFormat
{
public:
    explicit CsvFormat(bool inCodePage) : m_inCodePage(inCodePage) {}

    // The fields of a record: the list's four, 结论, 原因, 尝试次数, 查询时间, then 来源, 主办单位,
    // 单位性质 and 审核日期. Files written before the last four existed have the first eight.
    static constexpr int kFields = 12;
    static constexpr int kEarlierFields = 8;

    QByteArray byteOrderMark() const override;
    // In the format's encoding, with CR LF.
    QByteArray header() const override;
    // A text cell that a spreadsheet would take for a formula (it starts with "=", "+", "-" or
    // "@", or a tab or a carriage return) gets a leading "'": the numbers come from someone
    // else's web page. So does one that starts with "'" itself, so that reading the cell back
    // gives exactly what was written.
    bool write(QIODevice &out, const AnswerRow &row) override;

    bool canRead() const override { return true; }
    ReadStep read(QByteArrayView bytes, qsizetype at) const override;

    // The header line in UTF-8, with CR LF.
    static QByteArray utf8Header();
    // One field as RFC 4180 wants it: in quotes, its quotes doubled, when it holds a comma, a
    // quote or a line break.
    static void appendField(QByteArray &out, QByteArrayView field);

    // The fields of the record that starts at `at`, as written (a formula guard still there),
    // and where the next one starts; nullopt when the text ends before the record's line end.
    struct Line
    {
        QList<QByteArray> fields;
        qsizetype next = 0;
    };
    static std::optional<Line> readLine(QByteArrayView text, qsizetype at);
    // A field without the formula guard write gave it.
    static QByteArray unguarded(QByteArray field);

private:
    QByteArray fieldText(const QByteArray &field) const;

    const bool m_inCodePage;
    AnswerTexts m_texts;
    QByteArray m_record;
    QByteArray m_encoded;
};
