/*
 * Reads a fetch according to its source's kind and stamps the answer with the source's name;
 * bodyFor picks whether that fetch is made as raw bytes or as text.
 */
#include "lookup/SourceAnswer.h"

#include "lookup/ClassifyPage.h"
#include "lookup/JsonAnswer.h"
#include "lookup/PageDecoding.h"
#include "lookup/RowLookup.h"

Answer answerFrom(const Source &source, const FetchResult &fetch, QStringView domain)
{
    Answer answer;
    // Without a page nothing is read: neither the bytes nor the text is looked at.
    if (!fetch.hasPage()) {
        answer = Answer::noPage(fetch);
    } else if (source.kind == Source::Kind::Json) {
        // A fetch made as text still reads, though a wrong charset may have garbled it.
        answer = fetch.body.isEmpty() ? JsonAnswer::answerOf(source, fetch.page.toUtf8(), domain)
                                      : JsonAnswer::answerOf(source, fetch.body, domain);
    } else {
        // Raw bytes are decoded here before the page is judged; a fetch already made as text is
        // read by the row lookup's own reading.
        answer = fetch.body.isEmpty() ? RowLookup::answerOf(fetch)
                                      : judgePage(decodePage(fetch.body, {}));
    }
    // Set on every answer, including one without a page.
    answer.source = source.name;
    return answer;
}

PageFetcher::Body bodyFor(const Source &source)
{
    return source.kind == Source::Kind::Json ? PageFetcher::Body::Bytes : PageFetcher::Body::Text;
}
