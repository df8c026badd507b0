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
    m_list.setCell(position, Column::zt, LookupTexts::querying);
    const QString page = m_fetcher.GetBody(lookupAddress(m_list.cell(position, Column::ym)));
    if (page.isEmpty() || (m_windowGone && m_windowGone()))
        return;
    const PageVerdict verdict = ClassifyPage(page);
    m_list.setCell(position, Column::bei, verdict.bei);
    m_list.setCell(position, Column::zt, verdict.zt);
}

QString RowLookup::lookupAddress(QStringView domain)
{
    return u"http://" % Addresses::lookupHost() % u"/search/" % domain;
}
