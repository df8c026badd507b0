/*
 * Looks up one row of the domain list: marks it as being asked, fetches, and writes the verdict
 * into the row. With sources configured, each is asked in order, each fetch waiting in a local
 * event loop, until one gives an answered result. Without sources, the lookup host's search page
 * is fetched through GetBody and judged. After every wait, windowGone is checked before the list
 * is touched again.
 */
#include "lookup/RowLookup.h"

#include "domains/DomainListModel.h"
#include "lookup/ClassifyPage.h"
#include "lookup/LookupTexts.h"
#include "lookup/PageFetcher.h"
#include "lookup/SourceAnswer.h"

#include <QEventLoop>

RowLookup::RowLookup(DomainListModel &list, PageFetcher &fetcher, QString lookupHost,
                     std::function<bool()> windowGone, QList<Source> sources)
    : m_list(list), m_fetcher(fetcher), m_lookupHost(std::move(lookupHost)),
      m_windowGone(std::move(windowGone)), m_sources(std::move(sources))
{
}

void RowLookup::QueryRow(int position) const
{
    markAsked(m_list, position);
    if (!m_sources.isEmpty()) {
        const QString domain = m_list.cell(position, Column::ym);
        Answer answer;
        for (const Source &source : m_sources) {
            // Each fetch waits in a loop of its own, as the page's does, so the window keeps
            // painting; closing it ends the fetch.
            FetchResult fetch;
            QEventLoop loop;
            bool done = false;
            // The done callback fills fetch, done and loop by reference; the loop below is left
            // only when it runs.
            m_fetcher.startFetch(
                source.addressFor(domain),
                [&](const FetchResult &result) {
                    fetch = result;
                    done = true;
                    loop.quit();
                },
                bodyFor(source));
            if (!done)
                loop.exec();
            // Returns before touching m_list, which may belong to a window that is closing.
            if (m_windowGone && m_windowGone())
                return;
            // When no source answers, the last source's answer is the one applied.
            answer = answerFrom(source, fetch, domain);
            if (answer.answered())
                break;
        }
        applyAnswer(m_list, position, answer);
        return;
    }
    FetchResult fetch;
    fetch.page = m_fetcher.GetBody(lookupAddress(m_lookupHost, m_list.cell(position, Column::ym)));
    if (m_windowGone && m_windowGone())
        return;
    applyAnswer(m_list, position, answerOf(fetch));
}

Answer RowLookup::answerOf(const FetchResult &fetch)
{
    // A fetch without a page becomes an Answer built from why it has none.
    return fetch.hasPage() ? judgePage(fetch.page) : Answer::noPage(fetch);
}

void RowLookup::markAsked(DomainListModel &list, int position)
{
    list.setCell(position, Column::zt, LookupTexts::querying);
}

void RowLookup::applyAnswer(DomainListModel &list, int position, const Answer &answer)
{
    // An answer not from a page leaves both cells as they are, so the status keeps the querying
    // text markAsked wrote.
    if (!answer.fromPage())
        return;
    list.setCell(position, Column::bei, answer.bei());
    list.setCell(position, Column::zt, answer.zt());
}

QString RowLookup::lookupAddress(QStringView lookupHost, QStringView domain)
{
    return u"http://" % lookupHost % u"/search/" % domain;
}
