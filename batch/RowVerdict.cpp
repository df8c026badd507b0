/*
 * Maps each row verdict kind and each invalid-line reason to a stable ASCII name for scripts and a
 * Chinese word for people, through two tables indexed by enumeration value. No-page reasons are
 * named by the lookup layer's reasonName and reasonText, and kindNamed reads a name or a word back
 * into a kind.
 */
#include "batch/RowVerdict.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct KindEntry
{
    RowVerdict::Kind kind;
    const char *name;
    QStringView text;
};

// In the order of the enumeration.
constexpr KindEntry kKinds[] = {
    {RowVerdict::Kind::Registered, "registered", u"已备案"},
    {RowVerdict::Kind::Unregistered, "unregistered", u"未备案"},
    {RowVerdict::Kind::Deleted, "deleted", u"备案已被删除"},
    {RowVerdict::Kind::Unknown, "unknown", u"未知"},
    {RowVerdict::Kind::NoPage, "no-page", u"未取得页面"},
    {RowVerdict::Kind::Invalid, "invalid", u"无效"},
    {RowVerdict::Kind::NotAsked, "not-asked", u"未查询"},
};

struct InvalidEntry
{
    InvalidReason reason;
    const char *name;
    QStringView text;
};

// Indexed by the InvalidReason value, so entries follow that enumeration's order; None has an
// empty name and text, which an invalid row with that reason then reports.
constexpr InvalidEntry kInvalidReasons[] = {
    {InvalidReason::None, "", u""},
    {InvalidReason::BlankInside, "blank-inside", u"含有空白"},
    {InvalidReason::BadCharacter, "bad-character", u"含有主机名不能有的字符"},
    {InvalidReason::EmptyLabel, "empty-label", u"主机名为空或含有空的一节"},
    {InvalidReason::TooLong, "too-long", u"主机名过长"},
};

// Indexes by the enumeration value, which works because kKinds lists every Kind in declaration
// order: NotAsked, the seventh, is entry 6.
const KindEntry &entryOf(RowVerdict::Kind kind)
{
    return kKinds[static_cast<int>(kind)];
}

} // namespace

RowVerdict RowVerdict::of(const Verdict &verdict)
{
    RowVerdict row;
    // The kind is carried over by its numeric value, not by name.
    row.kind = static_cast<Kind>(static_cast<int>(verdict.kind));
    row.reason = verdict.reason;
    row.httpStatus = verdict.httpStatus;
    return row;
}

QByteArray RowVerdict::name() const
{
    return QByteArray(entryOf(kind).name);
}

QString RowVerdict::text() const
{
    return entryOf(kind).text.toString();
}

QByteArray RowVerdict::reasonName() const
{
    if (kind == Kind::Invalid)
        return QByteArray(kInvalidReasons[static_cast<int>(invalid)].name);
    // Only Invalid and NoPage rows carry a reason; every other kind gets an empty one.
    if (kind != Kind::NoPage)
        return {};
    // An HTTP status reason puts its code in the name: status 503 gives "http-503".
    if (reason == NoPageReason::HttpStatus)
        return "http-" + QByteArray::number(httpStatus);
    return ::reasonName(reason).toLatin1();
}

QString RowVerdict::reasonText() const
{
    if (kind == Kind::Invalid)
        return kInvalidReasons[static_cast<int>(invalid)].text.toString();
    if (kind != Kind::NoPage)
        return {};
    return ::reasonText(reason, httpStatus);
}

bool kindNamed(QByteArrayView name, RowVerdict::Kind &kind)
{
    // Read for every record of a file being continued: the Chinese words in UTF-8 made once.
    static const auto texts = [] {
        // texts[i] is kKinds[i].text in UTF-8, so one index walks both arrays.
        std::array<QByteArray, std::size(kKinds)> utf8;
        for (size_t i = 0; i < utf8.size(); ++i)
            utf8[i] = kKinds[i].text.toUtf8();
        return utf8;
    }();
    for (size_t i = 0; i < texts.size(); ++i) {
        // Either spelling matches: "no-page" and its Chinese word both give Kind::NoPage.
        if (name == kKinds[i].name || name == texts[i]) {
            kind = kKinds[i].kind;
            return true;
        }
    }
    return false;
}
