#include "batch/BatchRows.h"

#include "domains/ImportReader.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The longest host name DNS carries.
constexpr qsizetype kLongestHost = 253;

bool isHostCharacter(QChar c)
{
    if (c.unicode() < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'.' || c == u'_';
    // Internationalised names: letters, digits and marks of any script.
    return c.isLetterOrNumber() || c.isMark() || c.isSurrogate();
}

// A host as DNS compares it: letters in either case are the same, and a trailing dot names the
// same domain. Only ASCII letters are folded: a name in another script is compared as written.
QByteArrayView withoutTrailingDot(QByteArrayView host)
{
    return host.endsWith('.') ? host.chopped(1) : host;
}

char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

size_t hostHash(QByteArrayView host)
{
    size_t hash = 14695981039346656037ull;
    for (char c : withoutTrailingDot(host))
        hash = (hash ^ static_cast<unsigned char>(folded(c))) * 1099511628211ull;
    return hash;
}

bool sameHost(QByteArrayView a, QByteArrayView b)
{
    a = withoutTrailingDot(a);
    b = withoutTrailingDot(b);
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i]))
            return false;
    }
    return true;
}

} // namespace

InvalidReason BatchRows::hostOf(QStringView line, QString &host)
{
    QStringView text = line.trimmed();
    // A web address: the scheme, the user and the port go, and everything from the path on.
    if (const qsizetype scheme = text.indexOf(u"://"); scheme > 0) {
        bool isScheme = text[0].isLetter() && text[0].unicode() < 0x80;
        for (QChar c : text.first(scheme)) {
            isScheme = isScheme && c.unicode() < 0x80 &&
                       (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        }
        if (isScheme) {
            text = text.sliced(scheme + 3);
            const qsizetype end =
                std::min({text.indexOf(u'/') < 0 ? text.size() : text.indexOf(u'/'),
                          text.indexOf(u'?') < 0 ? text.size() : text.indexOf(u'?'),
                          text.indexOf(u'#') < 0 ? text.size() : text.indexOf(u'#')});
            text = text.first(end);
            if (const qsizetype at = text.lastIndexOf(u'@'); at >= 0)
                text = text.sliced(at + 1);
            if (const qsizetype colon = text.lastIndexOf(u':'); colon >= 0) {
                bool digits = true;
                for (QChar c : text.sliced(colon + 1))
                    digits = digits && c >= u'0' && c <= u'9';
                if (digits)
                    text = text.first(colon);
            }
        }
    }
    host = text.toString();
    if (host.isEmpty() || host.startsWith(u'.') || host.contains(u".."_s))
        return InvalidReason::EmptyLabel;
    for (QChar c : host) {
        if (c.isSpace())
            return InvalidReason::BlankInside;
    }
    for (QChar c : host) {
        if (!isHostCharacter(c))
            return InvalidReason::BadCharacter;
    }
    if (host.size() > kLongestHost)
        return InvalidReason::TooLong;
    return InvalidReason::None;
}

bool BatchRows::read(const ImportLines &lines)
{
    m_rows.reserve(size_t(lines.size()));
    // The distinct hosts, as pieces of the input's own text (the first spelling of each): a
    // million rows cost no string of their own on the way into the list. Found again through a
    // table of their numbers (open addressing, at most half full), a few bytes a row.
    QList<QByteArrayView> fresh;
    size_t slots = 16;
    while (slots < size_t(lines.size()) * 2)
        slots *= 2;
    std::vector<int> table(slots, 0);
    const auto find = [&](QByteArrayView piece) -> int & {
        for (size_t at = hostHash(piece) & (slots - 1);; at = (at + 1) & (slots - 1)) {
            int &slot = table[at];
            if (slot == 0 || sameHost(fresh[slot - 1], piece))
                return slot;
        }
    };
    for (QByteArrayView bytes : lines) {
        const QString line = QString::fromUtf8(bytes);
        if (line.trimmed().isEmpty()) {
            ++m_skipped;
            continue;
        }
        QString host;
        Row row;
        row.invalid = hostOf(line, host);
        if (row.invalid != InvalidReason::None) {
            ++m_invalid;
            row.text = int(m_invalidTexts.size());
            m_invalidTexts.push_back(line.trimmed().toUtf8());
            m_rows.push_back(row);
            continue;
        }
        // The host is a piece of the line: blanks and the parts of a web address cut away.
        const QByteArray hostUtf8 = host.toUtf8();
        const QByteArrayView piece = bytes.sliced(bytes.indexOf(hostUtf8), hostUtf8.size());
        int &slot = find(piece);
        if (slot != 0) {
            ++m_merged;
        } else {
            fresh.append(piece);
            slot = int(fresh.size());
        }
        row.asked = m_asked.count() + slot;
        m_rows.push_back(row);
    }
    table = {};
    return m_asked.appendUtf8Rows(fresh);
}

QByteArrayView BatchRows::domain(int row) const
{
    const Row &r = m_rows[size_t(row - 1)];
    if (r.asked == 0)
        return m_invalidTexts[size_t(r.text)];
    return askedDomain(r.asked);
}
