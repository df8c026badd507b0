#pragma once

#include "lookup/Answer.h"
#include "lookup/Source.h"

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
    // sources: asked in turn, the first answer registered, unregistered or deleted counting;
    // none asks the lookup site's page.
    RowLookup(DomainListModel &list, PageFetcher &fetcher, QString lookupHost,
              std::function<bool()> windowGone, QList<Source> sources = {});

    // Marks the row at this 1-based position "查询中", fetches its lookup page and writes the
    // verdict: the number column first, then the status. Without a page the row keeps
    // "查询中" and its old number, so the user sees it was not answered.
    void QueryRow(int position) const;

    // "http://" host "/search/" domain, with the domain exactly as the row holds it.
    static QString lookupAddress(QStringView lookupHost, QStringView domain);

    // What a fetch tells of its domain: the page's verdict, or no page and why.
    static Answer answerOf(const FetchResult &fetch);

    // The one place an answer reaches the list's cells, for single lookups and runs alike.
    // Marks the row "查询中": it is being asked.
    static void markAsked(DomainListModel &list, int position);
    // Writes an answer from a page into the row, the number column first, then the status; an
    // answer without a page leaves the row as it is.
    static void applyAnswer(DomainListModel &list, int position, const Answer &answer);

private:
    DomainListModel &m_list;
    PageFetcher &m_fetcher;
    QString m_lookupHost;
    std::function<bool()> m_windowGone;
    QList<Source> m_sources;
};
