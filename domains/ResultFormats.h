#pragma once

#include <QByteArray>
#include <QByteArrayView>

class DomainListModel;

// The list's rows as csv and as JSON lines, in UTF-8, for scripts and spreadsheets. The
// export block, the third format, is ExportWriter's. The names of the four fields are the
// list's column headers.
namespace ResultFormats {

// The csv header line: the column headers, comma-separated, with CR LF.
QByteArray csvHeader();

// Rows first to last (1-based) of list, each ended by CR LF (csv, RFC 4180) or LF (jsonl).
// A row whose status is empty shows unaskedStatus instead.
QByteArray csvRows(const DomainListModel &list, int first, int last, QByteArrayView unaskedStatus);
QByteArray jsonlRows(const DomainListModel &list, int first, int last,
                     QByteArrayView unaskedStatus);

// One field as RFC 4180 wants it: in quotes, its quotes doubled, when it holds a comma, a quote
// or a line break.
void appendCsvField(QByteArray &out, QByteArrayView field);
// A JSON string of valid UTF-8: quotes, backslashes and control characters escaped.
void appendJsonString(QByteArray &out, QByteArrayView text);

} // namespace ResultFormats
