/*
 * Writes each answer row as one JSON object on a line, keys in a fixed order, and reads such lines
 * back. write builds the line by hand in a reused buffer, so the key order and the nulls are
 * exact. read finds the next LF, parses the line with QJsonDocument and sorts it as a row, a
 * blank, a damaged record of this format or a foreign line. The damaged test depends on write
 * always opening a record with the position key.
 */
#include "batch/JsonlFormat.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The keys, in the order they are written.
namespace Key {
// write and read share these names: a line without a numeric position or a string domain under
// them is foreign to read.
constexpr QStringView position = u"position";
constexpr QStringView domain = u"domain";
constexpr QStringView verdict = u"verdict";
constexpr QStringView number = u"number";
constexpr QStringView status = u"status";
constexpr QStringView reason = u"reason";
constexpr QStringView attempts = u"attempts";
constexpr QStringView checkedAt = u"checked_at";
constexpr QStringView source = u"source";
constexpr QStringView holder = u"holder";
constexpr QStringView holderKind = u"holder_kind";
constexpr QStringView approved = u"approved";
} // namespace Key

void appendKey(QByteArray &out, QStringView key, bool first = false)
{
    // The first key opens the object, every other one follows a comma; the keys are ASCII, so
    // toLatin1 keeps them as they are.
    out.append(first ? "{\"" : ",\"").append(key.toLatin1()).append("\":");
}

void appendStringOrNull(QByteArray &out, QByteArrayView text)
{
    // An empty text is written as null, not as an empty string.
    if (text.isEmpty())
        out.append("null");
    else
        JsonlFormat::appendString(out, text);
}

} // namespace

bool JsonlFormat::write(QIODevice &out, const AnswerRow &row)
{
    const Answer &answer = row.answer;
    QByteArray &r = m_record;
    // The buffer is kept between calls and only cleared, so its storage is reused for each row.
    r.clear();
    appendKey(r, Key::position, true);
    r.append(QByteArray::number(row.position));
    appendKey(r, Key::domain);
    appendString(r, row.domain);
    appendKey(r, Key::verdict);
    appendString(r, AnswerTexts::name(answer.kind));
    appendKey(r, Key::number);
    // Only a registered answer writes its number; every other kind writes null.
    appendStringOrNull(r, answer.kind == Answer::Kind::Registered ? answer.number.toUtf8()
                                                                  : QByteArray());
    appendKey(r, Key::status);
    appendString(r, AnswerTexts::status(answer));
    appendKey(r, Key::reason);
    appendStringOrNull(r, answer.reasonName().toLatin1());
    appendKey(r, Key::attempts);
    r.append(QByteArray::number(answer.attempts));
    appendKey(r, Key::checkedAt);
    appendStringOrNull(r, m_texts.checkedAt(answer));
    appendKey(r, Key::source);
    appendStringOrNull(r, answer.source.toUtf8());
    appendKey(r, Key::holder);
    appendStringOrNull(r, answer.holder.toUtf8());
    appendKey(r, Key::holderKind);
    appendStringOrNull(r, answer.holderKind.toUtf8());
    appendKey(r, Key::approved);
    appendStringOrNull(r, AnswerTexts::dateText(answer.approvedOn).toLatin1());
    r.append("}\n");
    // The whole line goes in one write; a short count reports failure.
    return out.write(r) == r.size();
}

ReadStep JsonlFormat::read(QByteArrayView bytes, qsizetype at) const
{
    ReadStep step;
    const qsizetype end = bytes.indexOf('\n', at);
    // With no LF after at the record is unfinished, and the step goes back without a kind set
    // here.
    if (end < 0)
        return step; // cut off
    step.next = end + 1;
    // Trimmed, so a CR or spaces around the object are ignored and a line of spaces alone counts
    // as blank.
    const QByteArrayView text = bytes.sliced(at, end - at).trimmed();
    if (text.isEmpty()) {
        step.what = ReadStep::What::Blank;
        return step;
    }
    QJsonParseError error;
    // A failed parse or a non-object gives an empty object, so the checks below catch both.
    const QJsonObject object = QJsonDocument::fromJson(text.toByteArray(), &error).object();
    const QJsonValue position = object.value(Key::position);
    const std::optional<Answer::Kind> kind =
        kindNamed(object.value(Key::verdict).toString().toUtf8());
    if (error.error != QJsonParseError::NoError || !position.isDouble() ||
        !object.value(Key::domain).isString() || !kind) {
        // A record of ours that stops short: cut off while being written, then followed by the
        // line end of a later run.
        static const QByteArray ourStart = "{\"" + Key::position.toLatin1() + "\":";
        // Damaged only for a parse error on text opening with {"position":, as in a record cut
        // after {"position":7,"dom and followed on the same line by a later run's record; valid
        // JSON with an unknown verdict is foreign.
        step.what = error.error != QJsonParseError::NoError && text.startsWith(ourStart)
                        ? ReadStep::What::Damaged
                        : ReadStep::What::Foreign;
        return step;
    }
    step.what = ReadStep::What::Row;
    step.position = position.toInt();
    step.domain = object.value(Key::domain).toString().toUtf8();
    Answer &answer = step.answer;
    answer.kind = *kind;
    if (answer.kind == Answer::Kind::Registered)
        answer.number = object.value(Key::number).toString();
    // An absent or null key reads as empty text through toString and as 0 through toInt, so an
    // older line leaves source, holder and the rest empty.
    answer.setReason(object.value(Key::reason).toString());
    answer.attempts = object.value(Key::attempts).toInt();
    answer.answeredAtMs = AnswerTexts::timeFrom(object.value(Key::checkedAt).toString().toLatin1());
    // Absent from files written before sources were told apart.
    answer.source = object.value(Key::source).toString();
    answer.holder = object.value(Key::holder).toString();
    answer.holderKind = object.value(Key::holderKind).toString();
    answer.approvedOn = AnswerTexts::dateFrom(object.value(Key::approved).toString());
    return step;
}

void JsonlFormat::appendString(QByteArray &out, QByteArrayView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    // Bytes from 0x80 up are copied as they are, so the text must already be UTF-8.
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
            // Compared as unsigned, so a byte of 0x80 or more is never taken for a control
            // character.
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
