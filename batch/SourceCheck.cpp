/*
 * Checks lookup sources by hand for one domain. Each source's request is fetched once, waiting on
 * a local event loop, and every step is printed for a person: the address, the HTTP status, the
 * page size, for a JSON source the reading of its fields and records, then the verdict with its
 * number, holder and approval date. checkAll shares one fetcher and its timeouts across all the
 * sources and returns Success only when each source answered.
 */
#include "batch/SourceCheck.h"

#include "batch/BatchOptions.h"
#include "lookup/ClassifyPage.h"
#include "lookup/JsonAnswer.h"
#include "lookup/PageFetcher.h"
#include "lookup/SourceAnswer.h"
#include "lookup/SourceTexts.h"

#include <QEventLoop>
#include <QTextStream>

using namespace Qt::StringLiterals;

// One limit, written twice only because the source layer lies below the batch options.
static_assert(Source::kMostJobs == BatchOptions::kMostJobs);

namespace {

// Turns the callback fetch into a call that waits: the callback stores the result, sets ended and
// quits the loop.
FetchResult fetchOnce(PageFetcher &fetcher, const QString &address, PageFetcher::Body body)
{
    QEventLoop loop;
    FetchResult result;
    bool ended = false;
    const PageFetcher::FetchId id = fetcher.startFetch(
        address,
        [&](const FetchResult &fetched) {
            result = fetched;
            ended = true;
            loop.quit();
        },
        body);
    // The callback may already have run inside startFetch; the loop is then not entered, since a
    // quit made before exec() would not end it.
    if (!ended)
        loop.exec();
    // The loop also returns when the application quits; the fetch then goes with it.
    if (!ended)
        fetcher.cancelFetch(id);
    return result;
}

void writeJsonSteps(const Source &source, const JsonAnswer::Reading &reading, QTextStream &out)
{
    out << SourceTexts::checkGood;
    if (source.goodField.isEmpty())
        out << SourceTexts::checkGoodNone;
    else
        out << source.goodField << u':' << source.goodValue << u"  "_s
            << (reading.good ? SourceTexts::checkGoodMet : SourceTexts::checkGoodUnmet);
    out << u'\n';
    // A negative record count means none was read, so the record and match lines are left out;
    // matched is counted from 0 and shown from 1.
    if (reading.records >= 0) {
        out << SourceTexts::checkRecords << reading.records << u"（"_s << source.records
            << u"）\n"_s;
        if (reading.matched >= 0)
            out << SourceTexts::checkMatched << reading.matched + 1
                << SourceTexts::checkMatchedAfter << u'\n';
        else
            out << SourceTexts::checkNoMatch << u'\n';
    }
    for (const auto &[path, value] : reading.fields)
        out << SourceTexts::checkField << path << u" = "_s << value << u'\n';
    if (!reading.problem.isEmpty())
        out << SourceTexts::checkProblem << reading.problem << u'\n';
}

} // namespace

namespace SourceCheck {

Answer check(const Source &source, const QString &domain, PageFetcher &fetcher, QTextStream &out)
{
    const QString address = source.addressFor(domain);
    out << SourceTexts::checkSource << source.name << u"（"_s << source.origin << u"）\n"_s
        << SourceTexts::checkKind
        << (source.kind == Source::Kind::Json ? SourceTexts::jsonKind : SourceTexts::pageKind)
        << u'\n' << SourceTexts::checkAddress << address << u'\n';
    // Flushed before the fetch so the heading shows while the request waits.
    out.flush();

    const FetchResult fetch = fetchOnce(fetcher, address, bodyFor(source));
    out << SourceTexts::checkStatus;
    // A status of 0 or less means no HTTP response came, printed as a word instead.
    if (fetch.httpStatus > 0)
        out << fetch.httpStatus;
    else
        out << SourceTexts::checkNoStatus;
    out << u'\n';

    const Answer answer = answerFrom(source, fetch, domain);
    if (!fetch.hasPage()) {
        out << SourceTexts::checkNoPage << answer.reasonText() << u'\n';
    } else {
        // The size is of the raw body when there is one, else of the page text in UTF-8.
        out << SourceTexts::checkBytes
            << (fetch.body.isEmpty() ? fetch.page.toUtf8().size() : fetch.body.size())
            << SourceTexts::checkBytesUnit << u'\n';
        if (source.kind == Source::Kind::Json)
            writeJsonSteps(source, JsonAnswer::read(source, fetch.body, domain), out);
    }

    out << SourceTexts::checkVerdict << answer.word();
    if (const QString reason = answer.reasonText(); !reason.isEmpty())
        out << u"（"_s << reason << u"）"_s;
    out << u'\n';
    if (answer.kind == Answer::Kind::Registered) {
        out << SourceTexts::checkNumber << answer.number << u'\n';
        if (!answer.holder.isEmpty())
            out << SourceTexts::checkHolder << answer.holder << u'\n';
        if (!answer.holderKind.isEmpty())
            out << SourceTexts::checkHolderKind << answer.holderKind << u'\n';
        if (answer.approvedOn.isValid())
            out << SourceTexts::checkApproved << answer.approvedOn.toString(Qt::ISODate) << u'\n';
    }
    out.flush();
    return answer;
}

ExitStatus checkAll(const QList<Source> &sources, const QString &domain, int timeoutMs,
                    int maxTimeMs, QTextStream &out)
{
    PageFetcher fetcher;
    // The same fetcher and timeouts serve every source, one after another.
    fetcher.setIdleTimeout(timeoutMs);
    fetcher.setTotalTimeout(maxTimeMs);
    bool allAnswered = true;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        if (i > 0)
            out << u'\n';
        // check() runs before the && so every source is checked even after one fails to answer.
        allAnswered = check(sources[i], domain, fetcher, out).answered() && allAnswered;
    }
    return allAnswered ? ExitStatus::Success : ExitStatus::NotAllAnswered;
}

} // namespace SourceCheck
