/*
 * Maps each answer kind and each reason to a stable ASCII name and a Chinese text, and maps those
 * back. Every table is indexed by the enumerator's value, so its rows must follow the
 * enumeration's order. The factories build answers, bei and zt give the list's cells, and
 * reasonName and reasonText render the reason. setReason and kindNamed turn names or texts read
 * from a file back into the kind and the reason.
 */
#include "lookup/Answer.h"

#include "lookup/LookupTexts.h"

#include <QByteArray>

#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct KindEntry
{
    Answer::Kind kind;
    QStringView name;
    QStringView word;
};

// In the order of the enumeration.
constexpr KindEntry kKinds[] = {
    {Answer::Kind::Registered, u"registered", u"已备案"},
    {Answer::Kind::Unregistered, u"unregistered", u"未备案"},
    {Answer::Kind::Deleted, u"deleted", u"备案已被删除"},
    {Answer::Kind::Unknown, u"unknown", u"未知"},
    {Answer::Kind::NoPage, u"no-page", u"未取得页面"},
    {Answer::Kind::Invalid, u"invalid", u"无效"},
    {Answer::Kind::NotAsked, u"not-asked", u"未查询"},
};
// This checks the row count against Answer::kKinds, but not the order of the rows. The reason
// tables have no such check.
static_assert(std::size(kKinds) == Answer::kKinds);

// A reason's stable ASCII name and its Chinese text, one table per kind of reason.
template<typename Reason> struct ReasonEntry
{
    // In the HttpStatus row, the name "http-" and the text "HTTP " are prefixes that the status
    // number completes.
    Reason reason;
    QStringView name;
    QStringView text;
};

// In the order of the enumeration.
constexpr ReasonEntry<NoPageReason> kNoPageReasons[] = {
    {NoPageReason::TimedOut, u"timeout", u"超时"},
    {NoPageReason::Refused, u"refused", u"连接被拒绝"},
    {NoPageReason::NameNotResolved, u"name-not-resolved", u"无法解析主机名"},
    {NoPageReason::ConnectionCut, u"connection-cut", u"连接中断"},
    {NoPageReason::TooLarge, u"too-large", u"页面过大"},
    {NoPageReason::TooManyRedirects, u"too-many-redirects", u"重定向过多"},
    {NoPageReason::HttpStatus, u"http-", u"HTTP "},
    {NoPageReason::EmptyAnswer, u"empty-answer", u"空白应答"},
    {NoPageReason::BadAddress, u"bad-address", u"地址无效"},
    {NoPageReason::Other, u"other", u"其他网络错误"},
};

// In the order of the enumeration.
constexpr ReasonEntry<InvalidReason> kInvalidReasons[] = {
    {InvalidReason::None, u"", u""},
    {InvalidReason::BlankInside, u"blank-inside", u"含有空白"},
    {InvalidReason::BadCharacter, u"bad-character", u"含有主机名不能有的字符"},
    {InvalidReason::EmptyLabel, u"empty-label", u"主机名为空或含有空的一节"},
    {InvalidReason::TooLong, u"too-long", u"主机名过长"},
};

// In the order of the enumeration.
constexpr ReasonEntry<UnknownReason> kUnknownReasons[] = {
    {UnknownReason::None, u"", u""},
    {UnknownReason::AnswerNotUnderstood, u"answer-not-understood", u"无法读懂应答"},
};

// The enumerator's value is the row index, and there is no bounds check.
template<typename Reason, size_t N>
const ReasonEntry<Reason> &entryIn(const ReasonEntry<Reason> (&table)[N], Reason reason)
{
    return table[static_cast<int>(reason)];
}

// The reason of the table that a name or text stands for.
template<typename Reason, size_t N>
std::optional<Reason> reasonIn(const ReasonEntry<Reason> (&table)[N], QStringView nameOrText)
{
    for (const ReasonEntry<Reason> &entry : table) {
        if (nameOrText == entry.name || nameOrText == entry.text)
            return entry.reason;
    }
    return std::nullopt;
}

// "http-503" or "HTTP 503": the status after the prefix; 0 when there is none.
int statusAfter(QStringView text, QStringView prefix)
{
    if (!text.startsWith(prefix))
        return 0;
    bool ok = false;
    const int status = text.sliced(prefix.size()).toInt(&ok);
    return ok && status > 0 ? status : 0;
}

} // namespace

// The other fields keep their defaults, so the reasons stay at Other and None.
Answer Answer::registered(const QString &number)
{
    Answer answer;
    answer.kind = Kind::Registered;
    answer.number = number;
    return answer;
}

Answer Answer::of(Kind kind)
{
    Answer answer;
    answer.kind = kind;
    return answer;
}

// The HTTP status is copied whatever the reason is, but reasonWordsOf shows it only for
// HttpStatus.
Answer Answer::noPage(const FetchResult &fetch)
{
    Answer answer;
    answer.kind = Kind::NoPage;
    answer.reason = fetch.reason;
    answer.httpStatus = fetch.httpStatus;
    return answer;
}

Answer Answer::invalidLine(InvalidReason why)
{
    Answer answer;
    answer.kind = Kind::Invalid;
    answer.invalid = why;
    return answer;
}

// Registered gives the number as it is, even when it is empty. The kinds without a page give an
// empty string, so the row keeps what it already shows.
QString Answer::bei() const
{
    switch (kind) {
    case Kind::Registered:
        return number;
    case Kind::Unregistered:
        return LookupTexts::unregistered.toString();
    case Kind::Deleted:
        return LookupTexts::deleted.toString();
    case Kind::Unknown:
        return LookupTexts::unknown.toString();
    case Kind::NoPage:
    case Kind::Invalid:
    case Kind::NotAsked:
        break;
    }
    return {};
}

// The three verdicts a script can act on read as done, and Unknown reads as failed.
QString Answer::zt() const
{
    switch (kind) {
    case Kind::Registered:
    case Kind::Unregistered:
    case Kind::Deleted:
        return LookupTexts::done.toString();
    case Kind::Unknown:
        return LookupTexts::failed.toString();
    case Kind::NoPage:
    case Kind::Invalid:
    case Kind::NotAsked:
        break;
    }
    return {};
}

QStringView Answer::name() const
{
    return kindName(kind);
}

QStringView Answer::word() const
{
    return kindWord(kind);
}

namespace {

// The answer's reason as its table has it, and the HTTP status that follows it; no entry for
// the kinds without a reason.
struct ReasonWords
{
    QStringView name;
    QStringView text;
    int status = 0;
};

// For a NoPage answer with HttpStatus and status 503, this gives "http-" and "HTTP " with 503,
// which callers join into "http-503" and "HTTP 503". With a status of 0, only the bare prefix
// remains.
ReasonWords reasonWordsOf(const Answer &answer)
{
    switch (answer.kind) {
    case Answer::Kind::Invalid: {
        const auto &entry = entryIn(kInvalidReasons, answer.invalid);
        return {entry.name, entry.text};
    }
    case Answer::Kind::Unknown: {
        const auto &entry = entryIn(kUnknownReasons, answer.unknown);
        return {entry.name, entry.text};
    }
    case Answer::Kind::NoPage: {
        const auto &entry = entryIn(kNoPageReasons, answer.reason);
        return {entry.name, entry.text,
                answer.reason == NoPageReason::HttpStatus ? answer.httpStatus : 0};
    }
    default:
        return {};
    }
}

} // namespace

QString Answer::reasonName() const
{
    const ReasonWords words = reasonWordsOf(*this);
    // The % operator joins the name and the number through QStringBuilder.
    return words.status > 0 ? words.name % QString::number(words.status) : words.name.toString();
}

QString Answer::reasonText() const
{
    const ReasonWords words = reasonWordsOf(*this);
    return words.status > 0 ? words.text % QString::number(words.status) : words.text.toString();
}

// An invalid answer rejects None, since it always needs a reason. An unknown answer accepts None,
// so an empty text is true for it. The status prefixes are tried before the table lookup.
bool Answer::setReason(QStringView nameOrText)
{
    switch (kind) {
    case Kind::Invalid: {
        const std::optional<InvalidReason> named = reasonIn(kInvalidReasons, nameOrText);
        if (!named || *named == InvalidReason::None)
            return false;
        invalid = *named;
        return true;
    }
    case Kind::Unknown: {
        const std::optional<UnknownReason> named = reasonIn(kUnknownReasons, nameOrText);
        if (named)
            unknown = *named;
        return named.has_value();
    }
    case Kind::NoPage: {
        // "http-503" or "HTTP 503": the status is part of the reason.
        const auto &http = entryIn(kNoPageReasons, NoPageReason::HttpStatus);
        // Only one prefix can match, so the larger result is that prefix's status. For example,
        // "HTTP 404" gives 0 and 404, which yields 404.
        if (const int status =
                std::max(statusAfter(nameOrText, http.name), statusAfter(nameOrText, http.text));
            status > 0) {
            reason = NoPageReason::HttpStatus;
            httpStatus = status;
            return true;
        }
        // Without a status, "http-" names no reason.
        const std::optional<NoPageReason> named = reasonIn(kNoPageReasons, nameOrText);
        if (!named || *named == NoPageReason::HttpStatus)
            return false;
        reason = *named;
        return true;
    }
    default:
        // The other kinds carry no reason, so only an empty text fits them.
        return nameOrText.isEmpty();
    }
}

QStringView kindName(Answer::Kind kind)
{
    // This indexes by the kind's value with no bounds check; the static_assert only ties the
    // table's length to kKinds.
    return kKinds[static_cast<int>(kind)].name;
}

QStringView kindWord(Answer::Kind kind)
{
    return kKinds[static_cast<int>(kind)].word;
}

// The UTF-8 copies are built once, on the first call; a function-local static is initialised only
// once even across threads. The comparison is by exact bytes, so "Registered" names no kind.
std::optional<Answer::Kind> kindNamed(QByteArrayView nameOrWord)
{
    // Read for every record of a file being continued: the names and words in UTF-8 made once.
    static const auto texts = [] {
        std::array<std::pair<QByteArray, QByteArray>, std::size(kKinds)> utf8;
        for (size_t i = 0; i < utf8.size(); ++i)
            utf8[i] = {kKinds[i].name.toUtf8(), kKinds[i].word.toUtf8()};
        return utf8;
    }();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (nameOrWord == texts[i].first || nameOrWord == texts[i].second)
            return kKinds[i].kind;
    }
    return std::nullopt;
}
