#include "lookup/Answer.h"

#include "lookup/LookupTexts.h"

#include <QByteArray>

#include <array>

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
static_assert(std::size(kKinds) == Answer::kKinds);

struct ReasonEntry
{
    NoPageReason reason;
    QStringView name;
    QStringView text;
};

// In the order of the enumeration.
constexpr ReasonEntry kReasons[] = {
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

struct InvalidEntry
{
    InvalidReason reason;
    QStringView name;
    QStringView text;
};

// In the order of the enumeration.
constexpr InvalidEntry kInvalidReasons[] = {
    {InvalidReason::None, u"", u""},
    {InvalidReason::BlankInside, u"blank-inside", u"含有空白"},
    {InvalidReason::BadCharacter, u"bad-character", u"含有主机名不能有的字符"},
    {InvalidReason::EmptyLabel, u"empty-label", u"主机名为空或含有空的一节"},
    {InvalidReason::TooLong, u"too-long", u"主机名过长"},
};

struct UnknownEntry
{
    UnknownReason reason;
    QStringView name;
    QStringView text;
};

// In the order of the enumeration.
constexpr UnknownEntry kUnknownReasons[] = {
    {UnknownReason::None, u"", u""},
    {UnknownReason::AnswerNotUnderstood, u"answer-not-understood", u"无法读懂应答"},
};

const UnknownEntry &entryOf(UnknownReason reason)
{
    return kUnknownReasons[static_cast<int>(reason)];
}

const ReasonEntry &entryOf(NoPageReason reason)
{
    return kReasons[static_cast<int>(reason)];
}

const InvalidEntry &entryOf(InvalidReason reason)
{
    return kInvalidReasons[static_cast<int>(reason)];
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

QString Answer::reasonName() const
{
    if (kind == Kind::Invalid)
        return entryOf(invalid).name.toString();
    if (kind == Kind::Unknown)
        return entryOf(unknown).name.toString();
    if (kind != Kind::NoPage)
        return {};
    if (reason == NoPageReason::HttpStatus)
        return entryOf(reason).name % QString::number(httpStatus);
    return entryOf(reason).name.toString();
}

QString Answer::reasonText() const
{
    if (kind == Kind::Invalid)
        return entryOf(invalid).text.toString();
    if (kind == Kind::Unknown)
        return entryOf(unknown).text.toString();
    if (kind != Kind::NoPage)
        return {};
    if (reason == NoPageReason::HttpStatus)
        return entryOf(reason).text % QString::number(httpStatus);
    return entryOf(reason).text.toString();
}

bool Answer::setReason(QStringView nameOrText)
{
    if (kind == Kind::Invalid) {
        for (const InvalidEntry &entry : kInvalidReasons) {
            if (entry.reason != InvalidReason::None &&
                (nameOrText == entry.name || nameOrText == entry.text)) {
                invalid = entry.reason;
                return true;
            }
        }
        return false;
    }
    if (kind == Kind::Unknown) {
        for (const UnknownEntry &entry : kUnknownReasons) {
            if (nameOrText == entry.name || nameOrText == entry.text) {
                unknown = entry.reason;
                return true;
            }
        }
        return false;
    }
    if (kind != Kind::NoPage)
        return nameOrText.isEmpty();
    for (const ReasonEntry &entry : kReasons) {
        if (entry.reason == NoPageReason::HttpStatus) {
            const int status =
                std::max(statusAfter(nameOrText, entry.name), statusAfter(nameOrText, entry.text));
            if (status > 0) {
                reason = entry.reason;
                httpStatus = status;
                return true;
            }
        } else if (nameOrText == entry.name || nameOrText == entry.text) {
            reason = entry.reason;
            return true;
        }
    }
    return false;
}

QStringView kindName(Answer::Kind kind)
{
    return kKinds[static_cast<int>(kind)].name;
}

QStringView kindWord(Answer::Kind kind)
{
    return kKinds[static_cast<int>(kind)].word;
}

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
