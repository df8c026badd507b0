/*
 * Writes the records of a run as csv and as JSON lines, and reads csv records back. A csv file is
 * csvHeader followed by one appendCsvRecord per record. Text cells go through a formula guard and
 * then RFC 4180 quoting, and readCsvRecord with unguarded undoes both when a file is read again.
 * JSON strings are escaped byte by byte, so the text must already be UTF-8.
 */
#include "domains/ResultFormats.h"

#include "domains/Columns.h"

namespace ResultFormats {

namespace {

// Only the first byte counts, and an empty field is never a formula. A plain negative number such
// as "-5" is guarded too.
bool looksLikeFormula(QByteArrayView field)
{
    return !field.isEmpty() &&
           (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@');
}

// The guard goes on before quoting, so quoting sees it as part of the field. For example, =1,2
// becomes '=1,2, which holds a comma and so is written as "'=1,2".
void appendGuardedCsvField(QByteArray &out, QByteArrayView field)
{
    if (!looksLikeFormula(field)) {
        appendCsvField(out, field);
        return;
    }
    QByteArray guarded;
    guarded.reserve(field.size() + 1);
    guarded.append('\'').append(field);
    appendCsvField(out, guarded);
}

// An empty text means "none" for these keys, so it becomes null rather than "".
void appendJsonStringOrNull(QByteArray &out, QByteArrayView text)
{
    if (text.isEmpty())
        out.append("null");
    else
        appendJsonString(out, text);
}

// The columns after the list's own.
constexpr QStringView kResultHeaders[] = {u"结论", u"原因", u"尝试次数", u"查询时间"};

} // namespace

// A comma follows each header, and chop(1) drops the last one. The four result headers are always
// there, so something is always chopped.
QByteArray csvHeader()
{
    QByteArray out;
    for (const ColumnEntry &entry : kColumns)
        out.append(entry.header.toUtf8()).append(',');
    for (QStringView header : kResultHeaders)
        out.append(header.toUtf8()).append(',');
    out.chop(1);
    return out.append("\r\n");
}

// The eight cells follow the header's order. The position and attempts are bare numbers, never
// guarded or quoted.
void appendCsvRecord(QByteArray &out, const Record &record)
{
    out.append(QByteArray::number(record.position));
    for (QByteArrayView text : {record.domain, record.numberColumn, record.status,
                                record.verdictText, record.reasonText}) {
        out.append(',');
        appendGuardedCsvField(out, text);
    }
    out.append(',').append(QByteArray::number(record.attempts)).append(',');
    appendGuardedCsvField(out, record.checkedAt);
    out.append("\r\n");
}

// JSON carries the ASCII verdict and reason names, while the csv carries the Chinese texts. Only
// number, reason and checked_at can be null.
void appendJsonlRecord(QByteArray &out, const Record &record)
{
    out.append("{\"position\":").append(QByteArray::number(record.position));
    out.append(",\"domain\":");
    appendJsonString(out, record.domain);
    out.append(",\"verdict\":");
    appendJsonString(out, record.verdict);
    out.append(",\"number\":");
    appendJsonStringOrNull(out, record.number);
    out.append(",\"status\":");
    appendJsonString(out, record.status);
    out.append(",\"reason\":");
    appendJsonStringOrNull(out, record.reason);
    out.append(",\"attempts\":").append(QByteArray::number(record.attempts));
    out.append(",\"checked_at\":");
    appendJsonStringOrNull(out, record.checkedAt);
    out.append("}\n");
}

// The first pass only decides whether to quote. Inside quotes a quote is doubled, so a"b is
// written as "a""b"; line breaks stay as they are within the quotes.
void appendCsvField(QByteArray &out, QByteArrayView field)
{
    bool quote = false;
    for (char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out.append(field);
        return;
    }
    out.append('"');
    for (char c : field) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

void appendJsonString(QByteArray &out, QByteArrayView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (byte < 0x20) {
                const char escaped[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
                out.append(escaped, sizeof escaped);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

// Bytes after a closing quote, up to the next comma or line end, join the same field, so "a"b
// reads as ab. A line end right at `at` gives one empty field. A CR inside quotes stays in the
// field.
std::optional<CsvLine> readCsvRecord(QByteArrayView text, qsizetype at)
{
    CsvLine line;
    QByteArray field;
    const qsizetype size = text.size();
    for (;;) {
        if (at < size && text[at] == '"') {
            // A quoted field: up to the quote that is not doubled.
            ++at;
            for (;;) {
                if (at >= size)
                    return std::nullopt;
                if (text[at] == '"') {
                    if (at + 1 < size && text[at + 1] == '"') {
                        field.append('"');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                field.append(text[at++]);
            }
        }
        while (at < size && text[at] != ',' && text[at] != '\r' && text[at] != '\n')
            field.append(text[at++]);
        line.fields.append(field);
        field.clear();
        if (at >= size)
            return std::nullopt; // no line end: the record may have been cut off
        if (text[at] == ',') {
            ++at;
            continue;
        }
        // CR LF is consumed as one line end, and a lone CR or a lone LF as one byte.
        at += text.sliced(at).startsWith("\r\n") ? 2 : 1;
        line.next = at;
        return line;
    }
}

// The leading "'" goes only when what follows would be taken for a formula. So "'=1" reads back as
// =1, while "'abc" keeps its quote.
QByteArray unguarded(QByteArray field)
{
    if (field.size() > 1 && field[0] == '\'' && looksLikeFormula(QByteArrayView(field).sliced(1)))
        field.remove(0, 1);
    return field;
}

} // namespace ResultFormats
