#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The rows of a run as csv and as JSON lines, in UTF-8, for scripts and spreadsheets. The
// export block, the third format, is ExportWriter's.
namespace ResultFormats {

// One row of the output: the list's four columns, then what a script needs to trust it.
struct Record
{
    int position = 0;
    QByteArrayView domain;
    QByteArrayView numberColumn; // the list's number column: a number, or a verdict's words
    QByteArrayView status;       // the list's status column
    QByteArrayView verdict;      // ASCII name: registered, no-page, invalid, ...
    QByteArrayView verdictText;  // the same in Chinese, for people
    QByteArrayView number;       // the registration number alone; empty: none
    QByteArrayView reason;       // ASCII name of why there is no verdict from a page; empty: none
    QByteArrayView reasonText;   // the same in Chinese
    int attempts = 0;            // requests made for the row
    QByteArrayView checkedAt;    // when the answer came, ISO 8601 in UTC; empty: none
};

// The csv header line, with CR LF: the list's four column headers, then 结论, 原因, 尝试次数,
// 查询时间.
QByteArray csvHeader();
// A record as a csv line (RFC 4180, CR LF). A text cell that a spreadsheet would take for a
// formula (it starts with "=", "+", "-" or "@") gets a leading "'": the numbers come from
// someone else's web page.
void appendCsvRecord(QByteArray &out, const Record &record);
// A record as one JSON object and LF, with the keys position, domain, verdict, number, status,
// reason, attempts and checked_at.
void appendJsonlRecord(QByteArray &out, const Record &record);

// One field as RFC 4180 wants it: in quotes, its quotes doubled, when it holds a comma, a quote
// or a line break.
void appendCsvField(QByteArray &out, QByteArrayView field);
// A JSON string of valid UTF-8: quotes, backslashes and control characters escaped.
void appendJsonString(QByteArray &out, QByteArrayView text);

// The fields of the csv record that starts at `at`, and where the next one starts; nullopt when
// the text ends before the record's line end (a record cut off). Fields are as written: a
// formula guard is still there.
struct CsvLine
{
    QList<QByteArray> fields;
    qsizetype next = 0;
};
std::optional<CsvLine> readCsvRecord(QByteArrayView text, qsizetype at);
// A field without the formula guard appendCsvRecord gave it.
QByteArray unguarded(QByteArray field);

} // namespace ResultFormats
