#include "lookup/RowLookup.h"

#include "domains/DomainListModel.h"
#include "lookup/ClassifyPage.h"
#include "lookup/LookupTexts.h"
#include "lookup/PageFetcher.h"
#include "platform/Addresses.h"

RowLookup::RowLookup(DomainListModel &list, PageFetcher &fetcher, std::function<bool()> windowGone)
    : m_list(list), m_fetcher(fetcher), m_windowGone(std::move(windowGone))
{
}

void RowLookup::QueryRow(int position) const
{
    const QString page = m_fetcher.GetBody(askRow(m_list, position));
    if (m_windowGone && m_windowGone())
        return;
    answerRow(m_list, position, page);
}

QString RowLookup::askRow(DomainListModel &list, int position)
{
    list.setCell(position, Column::zt, LookupTexts::querying);
    return lookupAddress(list.cell(position, Column::ym));
}

bool RowLookup::answerRow(DomainListModel &list, int position, const QString &page)
{
    if (page.isEmpty())
        return false;
    const PageVerdict verdict = ClassifyPage(page);
    list.setCell(position, Column::bei, verdict.bei);
    list.setCell(position, Column::zt, verdict.zt);
    return true;
}

QString RowLookup::lookupAddress(QStringView domain)
{
    return u"http://" % Addresses::lookupHost() % u"/search/" % domain;
}
