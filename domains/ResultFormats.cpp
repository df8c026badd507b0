#include "domains/ResultFormats.h"

#include "domains/Columns.h"
#include "domains/DomainListModel.h"

namespace ResultFormats {

namespace {

QByteArrayView fieldOf(const DomainRow &row, Column column, int position,
                       QByteArrayView unaskedStatus, QByteArray &number)
{
    if (column == Column::bh) {
        number = QByteArray::number(position);
        return number;
    }
    const QByteArrayView text = row.utf8(column);
    return column == Column::zt && text.isEmpty() ? unaskedStatus : text;
}

const QByteArray &headerUtf8(const ColumnEntry &entry)
{
    static const QByteArray headers[kColumnCount] = {
        kColumns[0].header.toUtf8(), kColumns[1].header.toUtf8(), kColumns[2].header.toUtf8(),
        kColumns[3].header.toUtf8()};
    return headers[static_cast<int>(entry.key)];
}

} // namespace

QByteArray csvHeader()
{
    QByteArray out;
    for (const ColumnEntry &entry : kColumns) {
        if (!out.isEmpty())
            out.append(',');
        appendCsvField(out, headerUtf8(entry));
    }
    return out.append("\r\n");
}

QByteArray csvRows(const DomainListModel &list, int first, int last, QByteArrayView unaskedStatus)
{
    QByteArray out;
    QByteArray number;
    for (int position = first; position <= last; ++position) {
        const DomainRow &row = list.row(position);
        for (const ColumnEntry &entry : kColumns) {
            // The number is a plain integer and needs no quoting.
            if (entry.key != Column::bh)
                out.append(',');
            appendCsvField(out, fieldOf(row, entry.key, position, unaskedStatus, number));
        }
        out.append("\r\n");
    }
    return out;
}

QByteArray jsonlRows(const DomainListModel &list, int first, int last, QByteArrayView unaskedStatus)
{
    QByteArray out;
    QByteArray number;
    for (int position = first; position <= last; ++position) {
        const DomainRow &row = list.row(position);
        char separator = '{';
        for (const ColumnEntry &entry : kColumns) {
            out.append(separator);
            separator = ',';
            appendJsonString(out, headerUtf8(entry));
            out.append(':');
            const QByteArrayView field = fieldOf(row, entry.key, position, unaskedStatus, number);
            if (entry.key == Column::bh)
                out.append(field);
            else
                appendJsonString(out, field);
        }
        out.append("}\n");
    }
    return out;
}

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

} // namespace ResultFormats
