#include "lookup/RowLookup.h"

#include "domains/DomainListModel.h"
#include "lookup/ClassifyPage.h"
#include "lookup/LookupTexts.h"
#include "lookup/PageFetcher.h"

RowLookup::RowLookup(DomainListModel &list, PageFetcher &fetcher, QString lookupHost,
                     std::function<bool()> windowGone)
    : m_list(list), m_fetcher(fetcher), m_lookupHost(std::move(lookupHost)),
      m_windowGone(std::move(windowGone))
{
}

void RowLookup::QueryRow(int position) const
{
    FetchResult fetch;
    fetch.page = m_fetcher.GetBody(askRow(m_list, position, m_lookupHost));
    if (m_windowGone && m_windowGone())
        return;
    answerRow(m_list, position, fetch);
}

QString RowLookup::askRow(DomainListModel &list, int position, QStringView lookupHost)
{
    list.setCell(position, Column::zt, LookupTexts::querying);
    return lookupAddress(lookupHost, list.cell(position, Column::ym));
}

Verdict RowLookup::answerRow(DomainListModel &list, int position, const FetchResult &fetch)
{
    if (!fetch.hasPage())
        return Verdict::noPage(fetch);
    const Verdict verdict = judgePage(fetch.page);
    list.setCell(position, Column::bei, verdict.bei());
    list.setCell(position, Column::zt, verdict.zt());
    return verdict;
}

QString RowLookup::lookupAddress(QStringView lookupHost, QStringView domain)
{
    return u"http://" % lookupHost % u"/search/" % domain;
}
