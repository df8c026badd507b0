/*
 * Turns a source file into a Source. read opens the file and caps its size, then parse walks the
 * text line by line: each line is decoded as UTF-8, checked, split at its first '=' and matched
 * against the kKeys table, and whole-file checks run after the last line. lineOf keeps the line of
 * each key seen, which detects repeated keys and lets the final checks name a line. Any failure
 * returns a Read whose error names the file and line and whose source is a default Source.
 */
#include "lookup/SourceFile.h"

#include "lookup/SourceTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

enum class Key : quint8 {
    Url,
    Answer,
    Good,
    Records,
    Domain,
    Number,
    Holder,
    HolderKind,
    Approved,
    Delay,
    Jobs,
};

// One row per key: a non-null field stores the text without a case of its own, jsonOnly keys are
// refused in page sources, and path keys must be dotted field paths.
struct KeyEntry
{
    QStringView name;
    Key key;
    QString Source::*field; // the text field it sets; nullptr where the value is read apart
    bool jsonOnly;
    bool path; // a dotted field path
};

// Names are matched exactly and case-sensitively; url, answer, delay and jobs serve both kinds of
// source.
constexpr KeyEntry kKeys[] = {
    {u"url", Key::Url, &Source::url, false, false},
    {u"answer", Key::Answer, nullptr, false, false},
    {u"good", Key::Good, nullptr, true, false},
    {u"records", Key::Records, &Source::records, true, true},
    {u"domain", Key::Domain, &Source::domainField, true, true},
    {u"number", Key::Number, &Source::numberField, true, true},
    {u"holder", Key::Holder, &Source::holderField, true, true},
    {u"holder_kind", Key::HolderKind, &Source::holderKindField, true, true},
    {u"approved", Key::Approved, &Source::approvedField, true, true},
    {u"delay", Key::Delay, nullptr, false, false},
    {u"jobs", Key::Jobs, nullptr, false, false},
};

const KeyEntry *keyNamed(QStringView name)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// The line's '\n' is already cut and a trailing '\r' chopped, so any '\r' left inside a line fails
// here, while a tab passes.
bool hasControlCharacter(QStringView text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control && c != u'\t')
            return true;
    }
    return false;
}

// Why the address cannot serve, or an empty text.
QString urlProblem(const QString &url)
{
    if (!url.contains(Source::kDomainPlaceholder))
        return SourceTexts::urlWithoutDomain.toString();
    QString sample = url;
    sample.replace(Source::kDomainPlaceholder.toString(), u"example.com"_s);
    const QUrl parsed(sample, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https") || parsed.host().isEmpty())
        return SourceTexts::urlNotHttp.toString();
    return {};
}

// Empty parts are kept by the tokenizer, so "a.b" passes while "a..b", ".a" and "a." fail.
bool isPath(QStringView value)
{
    for (QStringView part : value.tokenize(u'.')) {
        if (part.isEmpty())
            return false;
    }
    return true;
}

// Bounds are inclusive; "10ms", "1.5" or a number out of range give nothing.
std::optional<int> numberIn(QStringView value, int low, int high)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok || number < low || number > high)
        return std::nullopt;
    return number;
}

} // namespace

namespace SourceFile {

QString nameOf(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    // Only a lowercase ".conf" is chopped; chop(5) is its length.
    if (name.endsWith(u".conf"_s))
        name.chop(5);
    return name;
}

Read read(const QString &path)
{
    Read result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The system's error text follows in full-width parentheses.
        result.error = SourceTexts::fileProblem(path, SourceTexts::cannotOpen % u"（" %
                                                          file.errorString() % u"）");
        return result;
    }
    // One byte more than allowed tells a file that is too large from one that just fits.
    const QByteArray text = file.read(kMostBytes + 1);
    // A 65536-byte file passes; one of 65537 bytes or more fails.
    if (text.size() > kMostBytes) {
        result.error = SourceTexts::fileProblem(path, SourceTexts::tooLarge.toString());
        return result;
    }
    return parse(text, path);
}

Read parse(QByteArrayView text, const QString &path)
{
    Read result;
    Source &source = result.source;
    source.name = nameOf(path);
    source.origin = path;
    const auto fail = [&](int line, const QString &what) {
        result.error = SourceTexts::fileLineProblem(path, line, what);
        result.source = Source();
        return result;
    };

    // A leading byte-order mark is dropped, so it never becomes part of the first key's name.
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);
    QHash<Key, int> lineOf;
    int lineNumber = 0;
    qsizetype at = 0;
    while (at < text.size() || lineNumber == 0) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        QByteArrayView bytes = text.sliced(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (bytes.endsWith('\r'))
            bytes.chop(1);

        // A fresh stateless decoder per line makes hasError speak of this line alone.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = utf8.decode(bytes);
        if (utf8.hasError())
            return fail(lineNumber, SourceTexts::notUtf8.toString());
        if (hasControlCharacter(line))
            return fail(lineNumber, SourceTexts::controlCharacter.toString());
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        // No '=', or nothing before it ("= x"), fails; the value may itself contain '=', since
        // only the first one splits.
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals <= 0)
            return fail(lineNumber, SourceTexts::notKeyValue.toString());
        const QString name = trimmed.first(equals).trimmed();
        const QString value = trimmed.sliced(equals + 1).trimmed();
        const KeyEntry *entry = keyNamed(name);
        if (!entry) {
            return fail(lineNumber,
                        SourceTexts::unknownKeyBefore % name % SourceTexts::unknownKeyAfter);
        }
        // A repeated key fails at its second line, before its value is checked.
        if (lineOf.contains(entry->key))
            return fail(lineNumber, name % u' ' % SourceTexts::repeatedKey);
        lineOf.insert(entry->key, lineNumber);
        if (value.isEmpty())
            return fail(lineNumber, name % u' ' % SourceTexts::emptyValue);
        if (entry->path && !isPath(value))
            return fail(lineNumber, name % u"：" % SourceTexts::badPath);
        // Stored before the key's own checks; a failing check discards the whole source through
        // fail.
        if (entry->field)
            source.*(entry->field) = value;

        switch (entry->key) {
        case Key::Url:
            if (const QString problem = urlProblem(value); !problem.isEmpty())
                return fail(lineNumber, problem);
            break;
        case Key::Answer:
            // Only "page" or "json", exactly as written.
            if (value == SourceTexts::pageKind)
                source.kind = Source::Kind::Page;
            else if (value == SourceTexts::jsonKind)
                source.kind = Source::Kind::Json;
            else
                return fail(lineNumber, SourceTexts::unknownKind.toString());
            break;
        case Key::Good: {
            // "code:200" gives field "code" and value "200"; "a:b:c" gives value "b:c"; "code:"
            // gives an empty value; no colon fails.
            const qsizetype colon = value.indexOf(u':');
            const QString field = colon < 0 ? QString() : value.first(colon).trimmed();
            if (field.isEmpty() || !isPath(field))
                return fail(lineNumber, SourceTexts::badGood.toString());
            source.goodField = field;
            source.goodValue = value.sliced(colon + 1).trimmed();
            break;
        }
        case Key::Delay:
            // 0 to a day in milliseconds, both ends allowed.
            if (const auto delay = numberIn(value, 0, Source::kLongestDelayMs))
                source.delayMs = *delay;
            else
                return fail(lineNumber,
                            SourceTexts::badNumber(name, value, 0, Source::kLongestDelayMs));
            break;
        case Key::Jobs:
            if (const auto jobs = numberIn(value, 1, Source::kMostJobs))
                source.jobs = *jobs;
            else
                return fail(lineNumber, SourceTexts::badNumber(name, value, 1, Source::kMostJobs));
            break;
        default:
            break;
        }
    }

    // Named at the last line counted, the end of the file.
    if (!lineOf.contains(Key::Url))
        return fail(lineNumber, SourceTexts::noUrl.toString());
    if (source.kind == Source::Kind::Json) {
        // Named at the line that made it a json source: that is where the reader looks.
        const int answerLine = lineOf.value(Key::Answer);
        if (!lineOf.contains(Key::Records))
            return fail(answerLine, SourceTexts::jsonWithoutRecords.toString());
        if (!lineOf.contains(Key::Number))
            return fail(answerLine, SourceTexts::jsonWithoutNumber.toString());
    } else {
        // The first json-only key in the file is the one named.
        int first = 0;
        for (const KeyEntry &entry : kKeys) {
            const int line = lineOf.value(entry.key);
            if (entry.jsonOnly && line > 0 && (first == 0 || line < first))
                first = line;
        }
        if (first > 0)
            return fail(first, SourceTexts::jsonOnly.toString());
    }
    return result;
}

} // namespace SourceFile
