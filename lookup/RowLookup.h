#pragma once

#include "lookup/Verdict.h"

#include <QString>
#include <QStringView>

#include <functional>

class DomainListModel;
class PageFetcher;

// The lookup of single rows of the domain list on the registration site.
class RowLookup
{
public:
    // `lookupHost` is the site's host (optionally with :port). `windowGone` is asked after
    // every network wait: once it says yes, the rows belong to a closed window and the lookup
    // leaves them alone.
    RowLookup(DomainListModel &list, PageFetcher &fetcher, QString lookupHost,
              std::function<bool()> windowGone);

    // Marks the row at this 1-based position "查询中", fetches its lookup page and writes the
    // verdict: the number column first, then the status. Without a page the row keeps
    // "查询中" and its old number, so the user sees it was not answered.
    void QueryRow(int position) const;

    // "http://" host "/search/" domain, with the domain exactly as the row holds it.
    static QString lookupAddress(QStringView lookupHost, QStringView domain);

    // The two halves of QueryRow, for lookups that wait for their pages in other ways.
    // Marks the row "查询中" and returns the address to ask.
    static QString askRow(DomainListModel &list, int position, QStringView lookupHost);
    // Classifies the page and writes its verdict into the row, number first; without a page
    // the row is left as it is. Returns the verdict.
    static Verdict answerRow(DomainListModel &list, int position, const FetchResult &fetch);

private:
    DomainListModel &m_list;
    PageFetcher &m_fetcher;
    QString m_lookupHost;
    std::function<bool()> m_windowGone;
};
