/*
 * Writes and reads the results of a run as CSV: the list's columns, then the result columns, one
 * record per row, each ending in CRLF. write builds every record in UTF-8, quoting fields as
 * needed and putting an apostrophe before cells a spreadsheet could take as formulas, then encodes
 * the whole record in the code page when asked to. read parses one record from an offset with
 * readLine and sorts it into blank, header, foreign or row, undoing the guard and the code page on
 * the fields it keeps. A record without its line end yet is not taken as a row.
 */
#include "batch/CsvFormat.h"

#include "domains/Columns.h"
#include "platform/AnsiText.h"

#include <QIODevice>

#include <algorithm>

namespace {

constexpr QByteArrayView kUtf8Mark = "\xef\xbb\xbf";

// The columns after the list's own.
constexpr QStringView kResultHeaders[] = {u"结论", u"原因",     u"尝试次数", u"查询时间",
                                          u"来源", u"主办单位", u"单位性质", u"审核日期"};
// The header has one cell per field, so a column added to either list without a change to kFields
// stops the build.
static_assert(std::size(kColumns) + std::size(kResultHeaders) == CsvFormat::kFields);

bool looksLikeFormula(QByteArrayView field)
{
    // A spreadsheet may evaluate a cell that starts with one of these characters as a formula.
    return !field.isEmpty() &&
           (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@');
}

// A tab or a carriage return in front hides a formula from a look at the cell, but not from
// every spreadsheet; a "'" in front would be taken for the guard itself.
bool needsGuard(QByteArrayView field)
{
    // A field that starts with an apostrophe is guarded as well, so unguarded can strip exactly
    // one apostrophe: 'abc is written as ''abc and read back as 'abc.
    return looksLikeFormula(field) ||
           (!field.isEmpty() && (field[0] == '\'' || field[0] == '\t' || field[0] == '\r'));
}

void appendGuardedField(QByteArray &out, QByteArrayView field)
{
    if (!needsGuard(field)) {
        CsvFormat::appendField(out, field);
        return;
    }
    QByteArray guarded;
    guarded.reserve(field.size() + 1);
    // The apostrophe goes in before CSV quoting, so it sits inside the quotes when the field needs
    // them.
    guarded.append('\'').append(field);
    CsvFormat::appendField(out, guarded);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

QByteArray CsvFormat::byteOrderMark() const
{
    // Only UTF-8 output gets a byte-order mark; code-page output has none.
    return m_inCodePage ? QByteArray() : kUtf8Mark.toByteArray();
}

QByteArray CsvFormat::utf8Header()
{
    QByteArray out;
    for (const ColumnEntry &entry : kColumns)
        out.append(entry.header.toUtf8()).append(',');
    for (QStringView header : kResultHeaders)
        out.append(header.toUtf8()).append(',');
    // Header cells are joined without quoting, and the comma after the last cell is chopped.
    out.chop(1);
    return out.append("\r\n");
}

QByteArray CsvFormat::header() const
{
    const QByteArray utf8 = utf8Header();
    // The header is built once in UTF-8 and then encoded, the same way write handles records.
    return m_inCodePage ? AnsiText::encode(QString::fromUtf8(utf8)) : utf8;
}

bool CsvFormat::write(QIODevice &out, const AnswerRow &row)
{
    const Answer &answer = row.answer;
    m_record.clear();
    // The field order here must match the indexes read uses: 0 position, 1 domain, 2 number, 3
    // status, 4 kind word, 5 reason, 6 attempts, 7 time, then 8 to 11 source, holder, holder kind
    // and approval date.
    m_record.append(QByteArray::number(row.position));
    const QByteArray numberColumn = AnswerTexts::numberColumn(answer);
    const QByteArray reason = answer.reasonText().toUtf8();
    for (QByteArrayView text :
         {row.domain, QByteArrayView(numberColumn), AnswerTexts::status(answer),
          AnswerTexts::word(answer.kind), QByteArrayView(reason)}) {
        m_record.append(',');
        appendGuardedField(m_record, text);
    }
    // Position and attempts are written as plain numbers, with no guard.
    m_record.append(',').append(QByteArray::number(answer.attempts)).append(',');
    appendGuardedField(m_record, m_texts.checkedAt(answer));
    for (const QString &text : {answer.source, answer.holder, answer.holderKind,
                                AnswerTexts::dateText(answer.approvedOn)}) {
        m_record.append(',');
        appendGuardedField(m_record, text.toUtf8());
    }
    m_record.append("\r\n");
    // Code-page records are built in UTF-8 first and encoded whole, so quoting and guards are
    // decided on the UTF-8 bytes.
    if (!m_inCodePage)
        return out.write(m_record) == m_record.size();
    m_encoded.clear();
    AnsiText::appendEncoded(QString::fromUtf8(m_record), m_encoded);
    return out.write(m_encoded) == m_encoded.size();
}

QByteArray CsvFormat::fieldText(const QByteArray &field) const
{
    // Turns a field read in the code page back into UTF-8, so every comparison and every value
    // read uses one encoding.
    return m_inCodePage ? AnsiText::decode(field).toUtf8() : field;
}

ReadStep CsvFormat::read(QByteArrayView bytes, qsizetype at) const
{
    ReadStep step;
    const std::optional<Line> line = readLine(bytes, at);
    if (!line)
        return step; // cut off
    step.next = line->next;
    const QList<QByteArray> &fields = line->fields;
    // An empty line, or a row of empty cells as a spreadsheet leaves at the end.
    if (std::all_of(fields.begin(), fields.end(),
                    [](const QByteArray &f) { return f.isEmpty(); })) {
        step.what = ReadStep::What::Blank;
        return step;
    }
    // The header, its cells quoted or not.
    static const QList<QByteArray> headerFields = readLine(utf8Header(), 0)->fields;
    // A record with kEarlierFields fields is accepted too; the source, holder and date columns are
    // read only from a full record.
    const bool ours = fields.size() == kFields || fields.size() == kEarlierFields;
    // A header is looked for only when the first cell does not start with a digit, so a data row
    // is never compared with it.
    if (ours && (fields[0].isEmpty() || !isDigit(fields[0][0]))) {
        bool header = true;
        for (int i = 0; i < fields.size() && header; ++i)
            header = fieldText(fields[i]) == headerFields[i];
        if (header) {
            step.what = ReadStep::What::Header;
            return step;
        }
    }
    bool number = false;
    step.position = fields.value(0).toInt(&number);
    const std::optional<Answer::Kind> kind = ours ? kindNamed(fieldText(fields[4])) : std::nullopt;
    // A record counts as a row only when its position is a number and its fifth field is a known
    // kind word; anything else, such as a line another program added, is Foreign and carries no
    // answer.
    if (!number || !kind) {
        step.what = ReadStep::What::Foreign;
        return step;
    }
    step.what = ReadStep::What::Row;
    step.domain = fieldText(unguarded(fields[1]));
    Answer &answer = step.answer;
    answer.kind = *kind;
    if (answer.kind == Answer::Kind::Registered)
        answer.number = QString::fromUtf8(fieldText(unguarded(fields[2])));
    answer.setReason(QString::fromUtf8(fieldText(unguarded(fields[5]))));
    // An unreadable attempts cell gives 0 rather than rejecting the row.
    answer.attempts = fields[6].toInt();
    answer.answeredAtMs = AnswerTexts::timeFrom(unguarded(fields[7]));
    if (fields.size() == kFields) {
        const auto text = [&](int field) {
            return QString::fromUtf8(fieldText(unguarded(fields[field])));
        };
        answer.source = text(8);
        answer.holder = text(9);
        answer.holderKind = text(10);
        answer.approvedOn = AnswerTexts::dateFrom(text(11));
    }
    return step;
}

void CsvFormat::appendField(QByteArray &out, QByteArrayView field)
{
    // A field is quoted only when it holds a comma, a quote or a line end, and every quote inside
    // is doubled: a"b becomes "a""b".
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

std::optional<CsvFormat::Line> CsvFormat::readLine(QByteArrayView text, qsizetype at)
{
    // Parses one record from at and keeps the fields as raw bytes, with doubled quotes undone.
    // Returns nothing when the text ends before a line end, inside quotes or not, so a record
    // still being written is never half read.
    Line line;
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
        // After a quoted field, any text up to the next separator is added to it: "ab"c reads as
        // abc.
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
        // CRLF, or a lone CR or LF, ends the record, and next points past it: "1,a\r\n" read from
        // 0 gives the fields 1 and a, with next at 5.
        at += text.sliced(at).startsWith("\r\n") ? 2 : 1;
        line.next = at;
        return line;
    }
}

QByteArray CsvFormat::unguarded(QByteArray field)
{
    // Removes one apostrophe only when the rest would itself need a guard: '=1 reads back as =1
    // and ''x as 'x, while 'x stays as it is.
    if (field.size() > 1 && field[0] == '\'' && needsGuard(QByteArrayView(field).sliced(1)))
        field.remove(0, 1);
    return field;
}
