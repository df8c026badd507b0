#include "lookup/ClassifyPage.h"

#include "platform/TextPiece.h"

namespace {

constexpr QStringView kUnregisteredMarker = u"未备案";
// The lookup page shows a deleted registration in grey, and nothing else in that colour.
constexpr QStringView kDeletedMarker = u"color:#CCCCCC;";
// The number is the text of the link to the registration details.
constexpr QStringView kDetailsMarker = u"/beianxinxi";

QStringView numberIn(QStringView page)
{
    const QStringView link = pieceAfter(page, kDetailsMarker);
    const QStringView linkText = pieceAfter(link, u">");
    const qsizetype end = linkText.indexOf(u'<');
    // Text that runs into the next tag without closing its own is not a number.
    return end < 0 ? QStringView() : linkText.first(end);
}

} // namespace

Answer judgePage(QStringView page)
{
    using Kind = Answer::Kind;
    if (page.contains(kUnregisteredMarker))
        return Answer::of(Kind::Unregistered);
    if (page.contains(kDeletedMarker))
        return Answer::of(Kind::Deleted);
    // Taken as the page shows it: blanks and line breaks inside the number stay.
    const QStringView number = numberIn(page);
    if (number.isEmpty())
        return Answer::of(Kind::Unknown);
    return Answer::registered(number.toString());
}

PageVerdict ClassifyPage(QStringView page)
{
    const Answer verdict = judgePage(page);
    return {verdict.bei(), verdict.zt()};
}
