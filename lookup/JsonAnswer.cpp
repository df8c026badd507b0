/*
 * Reads the JSON body of a lookup source into a Reading that records how far it got and what it
 * took. The body is parsed, checked against the source's good condition, and its record list is
 * found by a dotted path. The first object record whose domain field names the asked domain is
 * taken; with no domain field configured, the first object record is taken. From it come the
 * number, holder, holder kind and approval date. Every failure leaves through the unknown lambda,
 * which marks the answer not understood and keeps the source name, and answerOf keeps only the
 * answer.
 */
#include "lookup/JsonAnswer.h"

#include "lookup/SourceTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

// Each dot of the path steps into an object's field, or into a list by a number.
QJsonValue valueAt(QJsonValue value, QStringView path)
{
    // For example, "items.0.domain" on {"items":[{"domain":"a.cn"}]} steps into the field items,
    // then index 0 of that list, then the field domain, giving "a.cn".
    for (QStringView part : path.tokenize(u'.')) {
        if (value.isObject()) {
            const QJsonObject object = value.toObject();
            const auto found = object.constFind(part);
            if (found == object.constEnd())
                return QJsonValue(QJsonValue::Undefined);
            value = *found;
        } else if (value.isArray()) {
            bool ok = false;
            // toLongLong accepts a sign, so "-1" parses and must be refused by the bounds check
            // below, as must "5" on a three-element list.
            const qsizetype index = part.toLongLong(&ok);
            const QJsonArray array = value.toArray();
            if (!ok || index < 0 || index >= array.size())
                return QJsonValue(QJsonValue::Undefined);
            value = array.at(index);
        } else {
            // A path that goes on past a scalar is Undefined, so callers can tell a missing field
            // from a JSON null.
            return QJsonValue(QJsonValue::Undefined);
        }
    }
    return value;
}

// "code:200" holds for the number 200 and for the text "200"; true, false and null for
// themselves.
bool meets(const QJsonValue &value, const QString &expected)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString() == expected;
    // Numeric text is compared by value, so "200.0" also meets 200; text that is no number never
    // does.
    case QJsonValue::Double: {
        bool ok = false;
        const double number = expected.toDouble(&ok);
        return ok && number == value.toDouble();
    }
    case QJsonValue::Bool:
        return expected == (value.toBool() ? u"true"_s : u"false"_s);
    case QJsonValue::Null:
        return expected == u"null"_s;
    // Undefined, objects and arrays meet nothing, so a missing good field fails the condition.
    default:
        return false;
    }
}

// A field goes onto one line of every output: control characters become blanks, and half of a
// surrogate pair (which JSON escapes may carry) cannot be written as UTF-8 at all.
QString cleaned(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is copied whole, and ++i consumes its low half so it is not seen again on
        // its own.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (c.category() == QChar::Other_Control) {
            out += u' ';
        } else {
            out += c;
        }
    }
    // Trimming after replacing means a field made only of control characters comes out empty,
    // which read treats as a missing number.
    return out.trimmed();
}

// The text of a field that holds one; other kinds say nothing.
QString textField(const QJsonObject &record, const QString &path)
{
    // An empty path means the source names no such field, so nothing is looked up.
    if (path.isEmpty())
        return {};
    const QJsonValue value = valueAt(record, path);
    return value.isString() ? cleaned(value.toString()) : QString();
}

JsonAnswer::Reading &notUnderstood(JsonAnswer::Reading &reading, QStringView why)
{
    // This replaces the whole answer, including the source name set at the start; the unknown
    // lambda in read puts it back.
    reading.answer = Answer::of(Answer::Kind::Unknown);
    reading.answer.unknown = UnknownReason::AnswerNotUnderstood;
    reading.problem = why.toString();
    return reading;
}

} // namespace

namespace JsonAnswer {

bool sameDomain(QStringView recordDomain, QStringView asked)
{
    // Only blanks and one trailing dot are dropped: "Example.CN." equals "example.cn", but
    // "a.cn.." stays "a.cn." and differs.
    const auto bare = [](QStringView name) {
        name = name.trimmed();
        return name.endsWith(u'.') ? name.chopped(1) : name;
    };
    return bare(recordDomain).compare(bare(asked), Qt::CaseInsensitive) == 0;
}

QDate dateFrom(QStringView text)
{
    text = text.trimmed();
    // A longer text must have ' ' or 'T' at index 10, so "2021-03-045" is refused rather than read
    // by its first ten characters.
    if (text.size() < 10 || (text.size() > 10 && text[10] != u' ' && text[10] != u'T'))
        return {};
    // Impossible days such as "2021-02-30" give an invalid date.
    return QDate::fromString(text.first(10), u"yyyy-MM-dd"_s);
}

Reading read(const Source &source, QByteArrayView body, QStringView domain)
{
    Reading reading;
    reading.answer.source = source.name;
    const auto unknown = [&](QStringView why) {
        notUnderstood(reading, why);
        reading.answer.source = source.name;
        return reading;
    };

    // Read in place: the body may be as large as the fetch allows. Qt's reader refuses
    // nesting deeper than it can take, and invalid UTF-8.
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), body.size()), &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return unknown(SourceTexts::notJson);
    reading.json = true;
    const QJsonValue root =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());

    // An empty goodField sets no condition: every parsed body counts as good.
    if (!source.goodField.isEmpty() && !meets(valueAt(root, source.goodField), source.goodValue))
        return unknown(SourceTexts::notGood);
    reading.good = true;

    const QJsonValue list = valueAt(root, source.records);
    if (list.isUndefined())
        return unknown(SourceTexts::noRecords);
    if (!list.isArray())
        return unknown(SourceTexts::recordsNotList);
    const QJsonArray records = list.toArray();
    // The count is kept even when no record matches, so a check shows how many were scanned.
    reading.records = records.size();

    QJsonObject record;
    // Entries that are not objects are skipped, not treated as a failure; the first match wins.
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonValue entry = records.at(i);
        if (!entry.isObject())
            continue;
        const QJsonObject candidate = entry.toObject();
        if (!source.domainField.isEmpty()) {
            const QJsonValue named = valueAt(candidate, source.domainField);
            if (!named.isString() || !sameDomain(named.toString(), domain))
                continue;
            // The domain is recorded before the number so the fields appear in the order they were
            // read.
            reading.fields.append({source.domainField, cleaned(named.toString())});
        }
        reading.matched = i;
        record = candidate;
        break;
    }
    // A good answer whose list holds no record for the domain is a verdict, Unregistered, not
    // Unknown.
    if (reading.matched < 0) {
        reading.answer = Answer::of(Answer::Kind::Unregistered);
        reading.answer.source = source.name;
        return reading;
    }

    const QJsonValue number = valueAt(record, source.numberField);
    // A number field given as a JSON number, such as 123, is refused as numberNotText rather than
    // converted.
    if (number.isUndefined() || number.isNull())
        return unknown(SourceTexts::numberMissing);
    if (!number.isString())
        return unknown(SourceTexts::numberNotText);
    const QString text = cleaned(number.toString());
    if (text.isEmpty())
        return unknown(SourceTexts::numberMissing);
    reading.fields.append({source.numberField, text});

    reading.answer = Answer::registered(text);
    reading.answer.source = source.name;
    reading.answer.holder = textField(record, source.holderField);
    reading.answer.holderKind = textField(record, source.holderKindField);
    const QString approved = textField(record, source.approvedField);
    reading.answer.approvedOn = dateFrom(approved);
    // The approval field is shown as its cleaned text even when dateFrom rejects it, so a check
    // sees what the source gave.
    const std::pair<QString, QString> taken[] = {
        {source.holderField, reading.answer.holder},
        {source.holderKindField, reading.answer.holderKind},
        {source.approvedField, approved},
    };
    // Fields the source does not name are left out of the list.
    for (const auto &[path, value] : taken) {
        if (!path.isEmpty())
            reading.fields.append({path, value});
    }
    return reading;
}

Answer answerOf(const Source &source, QByteArrayView body, QStringView domain)
{
    return read(source, body, domain).answer;
}

} // namespace JsonAnswer
