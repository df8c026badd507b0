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
    markAsked(m_list, position);
    FetchResult fetch;
    fetch.page = m_fetcher.GetBody(lookupAddress(m_lookupHost, m_list.cell(position, Column::ym)));
    if (m_windowGone && m_windowGone())
        return;
    applyAnswer(m_list, position, answerOf(fetch));
}

Answer RowLookup::answerOf(const FetchResult &fetch)
{
    return fetch.hasPage() ? judgePage(fetch.page) : Answer::noPage(fetch);
}

void RowLookup::markAsked(DomainListModel &list, int position)
{
    list.setCell(position, Column::zt, LookupTexts::querying);
}

void RowLookup::applyAnswer(DomainListModel &list, int position, const Answer &answer)
{
    if (!answer.fromPage())
        return;
    list.setCell(position, Column::bei, answer.bei());
    list.setCell(position, Column::zt, answer.zt());
}

QString RowLookup::lookupAddress(QStringView lookupHost, QStringView domain)
{
    return u"http://" % lookupHost % u"/search/" % domain;
}
