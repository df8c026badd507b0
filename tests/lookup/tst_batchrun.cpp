#include "ListHelpers.h"
#include "LocalHttpServer.h"
#include "LookupSite.h"
#include "Sanitizers.h"

#include "domains/DomainListModel.h"
#include "lookup/BatchRun.h"
#include "lookup/PageFetcher.h"
#include "lookup/RowLookup.h"
#include "platform/SystemMemory.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <chrono>
#include <mutex>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

const QString kDone = u"查询完毕"_s;
const QString kQuerying = u"查询中"_s;

// What a run of many fetches of huge pages may add to the resident memory.
constexpr qint64 kMemoryBound = qint64(512) * 1024 * 1024;

QStringList domainsNamed(int count)
{
    QStringList domains;
    for (int i = 1; i <= count; ++i)
        domains.append(u"d%1.example"_s.arg(i));
    return domains;
}

// What the page said, without the attempts, the time and the source the answer also carries.
Answer verdictOf(Answer answer)
{
    answer.attempts = 0;
    answer.answeredAtMs = 0;
    answer.source.clear();
    return answer;
}

Answer noPage(NoPageReason reason, int httpStatus)
{
    Answer answer = Answer::of(Answer::Kind::NoPage);
    answer.reason = reason;
    answer.httpStatus = httpStatus;
    return answer;
}

// A list of rows, the run over it as the window runs it, and what the run reported.
struct Fixture
{
    Fixture(const LookupSite &site, const QStringList &domains) : Fixture(site.host(), domains) {}
    Fixture(const QString &lookupHost, const QStringList &domains) : run(fetcher, lookupHost)
    {
        list.appendRows(domains);
        QObject::connect(&run, &BatchRun::rowStarting, &run,
                         [this](int position) { started.append(position); });
        QObject::connect(&run, &BatchRun::rowAsked, &run,
                         [this](int position) { RowLookup::markAsked(list, position); });
        QObject::connect(&run, &BatchRun::rowFinished, &run,
                         [this](int position, const Answer &answer) {
                             RowLookup::applyAnswer(list, position, answer);
                             ended.append(position);
                             verdicts.insert(position, verdictOf(answer));
                             attempts.insert(position, answer.attempts);
                             answeredAt.insert(position, answer.answeredAtMs);
                             sources.insert(position, answer.source);
                             pacings.append(run.pacing());
                         });
        QObject::connect(
            &run, &BatchRun::rowCutOff, &run,
            [this](int position, const Answer &answer) { cutOff.insert(position, answer); });
        QObject::connect(&run, &BatchRun::finished, &run,
                         [this](BatchRun::Outcome how) { outcomes.append(how); });
    }

    void runAll(const BatchRun::Settings &settings)
    {
        run.setSettings(settings);
        run.start([this](int position) { return list.cell(position, Column::ym); }, list.count());
    }

    DomainListModel list;
    PageFetcher fetcher;
    BatchRun run;
    QList<int> started;
    QList<int> ended;
    QHash<int, Answer> verdicts;   // by position
    QHash<int, int> attempts;      // by position
    QHash<int, qint64> answeredAt; // by position
    QHash<int, QString> sources;   // by position
    QHash<int, Answer> cutOff;     // by position
    // The run's pacing as each row ended, in that order.
    QList<BatchRun::Pacing> pacings;
    QList<BatchRun::Outcome> outcomes;
};

// A lookup site that defends itself. It refuses the first lookups of some domains with a status
// and a Retry-After of their own, and with 429 any request that comes sooner than a set spacing
// after the one before. Its refusals carry a page the lookup could read, as a busy site's error
// page can: a refusal taken for a page would put busyNumber() into the row.
class BusySite
{
public:
    struct Answer
    {
        QString domain;
        double atMs; // since the site started
        int status;
    };

    BusySite()
    {
        m_server.server().Get(R"(/search/(.*))", [this](const httplib::Request &request,
                                                        httplib::Response &response) {
            const QString domain = QString::fromStdString(request.matches[1].str());
            const std::lock_guard lock(m_mutex);
            const double at = std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - m_started)
                                  .count();
            const int lookup = ++m_lookups[domain];
            int status = 200;
            QByteArray retryAfter;
            if (const auto refusal = m_refusals.constFind(domain);
                refusal != m_refusals.cend() && lookup <= refusal->lookups) {
                status = refusal->status;
                retryAfter = refusal->retryAfter;
            } else if (m_closerThanMs > 0 && !m_answers.isEmpty() &&
                       at - m_answers.last().atMs < m_closerThanMs) {
                status = 429;
                retryAfter = m_rateRetryAfter;
            }
            m_answers.append({domain, at, status});
            response.status = status;
            if (!retryAfter.isEmpty())
                response.set_header("Retry-After", retryAfter.toStdString());
            const QString number =
                status == 200 ? LookupSite::numberFor(domain, lookup) : busyNumber();
            response.set_content(LookupSite::registeredPage(number).toStdString(),
                                 "text/html; charset=utf-8");
        });
        m_server.start();
    }

    QString host() const { return m_server.host(); }
    static QString busyNumber() { return u"京ICP备00000000号"_s; }

    // The first `lookups` lookups of the domain are answered with this status.
    void refuseFirst(const QString &domain, int lookups, int status, QByteArray retryAfter = {})
    {
        const std::lock_guard lock(m_mutex);
        m_refusals.insert(domain, {lookups, status, std::move(retryAfter)});
    }
    // A request that arrives sooner than this after the one before is answered 429.
    void refuseCloserThan(int milliseconds, QByteArray retryAfter)
    {
        const std::lock_guard lock(m_mutex);
        m_closerThanMs = milliseconds;
        m_rateRetryAfter = std::move(retryAfter);
    }
    // Every request, in the order it arrived.
    QList<Answer> answers() const
    {
        const std::lock_guard lock(m_mutex);
        return m_answers;
    }
    QList<Answer> answersFor(const QString &domain) const
    {
        QList<Answer> those;
        for (const Answer &answer : answers()) {
            if (answer.domain == domain)
                those.append(answer);
        }
        return those;
    }

private:
    struct Refusal
    {
        int lookups;
        int status;
        QByteArray retryAfter;
    };

    LocalHttpServer m_server;
    mutable std::mutex m_mutex;
    QHash<QString, Refusal> m_refusals;
    QHash<QString, int> m_lookups;
    int m_closerThanMs = 0;
    QByteArray m_rateRetryAfter;
    QList<Answer> m_answers;
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
};

// A gzip body of `blocks` mebibytes of blanks, about a thousandth of that on the wire. Each
// mebibyte is packed on its own (a full flush between them), so one packed block serves for all
// of them and the body is made without packing the whole.
QByteArray gzipOfBlankMebibytes(int blocks)
{
    const QByteArray block(1024 * 1024, ' ');
    z_stream stream{};
    // 16 added to the window bits asks for the gzip wrapper instead of zlib's own.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return {};
    }
    const auto pack = [&stream](const QByteArray &in, int flush) {
        QByteArray out(qsizetype(deflateBound(&stream, uLong(in.size()))) + 64, Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        stream.avail_in = uInt(in.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        out.resize(out.size() - qsizetype(stream.avail_out));
        return out;
    };
    const QByteArray first = pack(block, Z_FULL_FLUSH); // with the gzip header
    const QByteArray again = pack(block, Z_FULL_FLUSH);
    QByteArray end = pack({}, Z_FINISH);
    deflateEnd(&stream);
    // The trailer zlib wrote counts the two blocks it saw; the body's own counts them all.
    end.chop(8);
    const uLong blockCrc =
        crc32(0, reinterpret_cast<const Bytef *>(block.constData()), uInt(block.size()));
    uLong crc = blockCrc;
    for (int i = 1; i < blocks; ++i)
        crc = crc32_combine(crc, blockCrc, z_off_t(block.size()));
    const auto littleEndian = [](quint32 value) {
        QByteArray bytes(4, Qt::Uninitialized);
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((value >> (8 * i)) & 0xff);
        return bytes;
    };
    return first + again.repeated(blocks - 1) + end + littleEndian(quint32(crc)) +
           littleEndian(quint32(quint64(blocks) * quint64(block.size())));
}

} // namespace

// A source that answers every lookup the same way, and counts when each arrived.
class ScriptedSite
{
public:
    enum class Says { Registered, Unregistered, Unknown, Busy, Empty, TooManyRequests };

    explicit ScriptedSite(Says says) : m_says(says)
    {
        m_server.server().Get(
            R"(/search/(.*))", [this](const httplib::Request &, httplib::Response &response) {
                {
                    const std::lock_guard lock(m_mutex);
                    m_arrivals.append(double(m_clock.elapsed()));
                }
                switch (m_says) {
                case Says::Registered:
                    response.set_content(LookupSite::registeredPage(u"京ICP备7号"_s).toStdString(),
                                         "text/html; charset=utf-8");
                    break;
                case Says::Unregistered:
                    response.set_content("<p>未备案</p>", "text/html; charset=utf-8");
                    break;
                case Says::Unknown:
                    response.set_content("<p>nothing to read</p>", "text/html; charset=utf-8");
                    break;
                case Says::Busy:
                case Says::TooManyRequests:
                    response.status = m_says == Says::Busy ? 503 : 429;
                    response.set_header("Retry-After", "1");
                    response.set_content("<p>busy</p>", "text/html; charset=utf-8");
                    break;
                case Says::Empty:
                    break;
                }
            });
        m_clock.start();
        m_server.start();
    }

    QString host() const { return m_server.host(); }
    QList<double> arrivals() const
    {
        const std::lock_guard lock(m_mutex);
        return m_arrivals;
    }

private:
    const Says m_says;
    LocalHttpServer m_server;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    QList<double> m_arrivals;
};

Q_DECLARE_METATYPE(ScriptedSite::Says)
Q_DECLARE_METATYPE(Answer)

// Two page sources, each named after its place in the order.
std::vector<BatchRun::Lane> twoSources(const ScriptedSite &first, const ScriptedSite &second)
{
    BatchRun::Lane a = BatchRun::pageLane(first.host());
    a.name = u"first"_s;
    BatchRun::Lane b = BatchRun::pageLane(second.host());
    b.name = u"second"_s;
    return {a, b};
}

class TestBatchRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyRowGetsItsOwnAnswer_data();
    void everyRowGetsItsOwnAnswer();
    void jobsKeepThatManyInFlight();
    void delaySpacesRequestStarts();
    void retriesOnlyRowsWithoutPage();
    void stopFinishesRowsInFlight();
    void stopWhileLastRowsAreAskedIsComplete();
    void cancelDropsFetchesAtOnce();
    void cancelKeepsTheAnswerOfARowWaitingToRetry();
    void refusalIsRetriedAfterItsWait_data();
    void refusalIsRetriedAfterItsWait();
    void rowRefusedOnEveryTryEndsWithoutPage_data();
    void rowRefusedOnEveryTryEndsWithoutPage();
    void answersThatStayPages_data();
    void answersThatStayPages();
    void siteLimitingTheRateSlowsTheRun();
    void manyJobsShareTheBodyBudget();
    void fallbackToTheNextSource_data();
    void fallbackToTheNextSource();
    void oneSourceRefusingSlowsNoOther();
};

void TestBatchRun::everyRowGetsItsOwnAnswer_data()
{
    QTest::addColumn<int>("jobs");
    // Whether a freed place waits for the event loop (the window) or is taken at once.
    QTest::addColumn<bool>("yield");
    QTest::newRow("one at a time") << 1 << true;
    QTest::newRow("three in flight") << 3 << true;
    QTest::newRow("one at a time, no yield") << 1 << false;
    QTest::newRow("three in flight, no yield") << 3 << false;
}

void TestBatchRun::everyRowGetsItsOwnAnswer()
{
    QFETCH(int, jobs);
    QFETCH(bool, yield);
    LookupSite site;
    site.setPage(u"d2.example"_s, u"<p>未备案</p>"_s);
    site.setPage(u"d3.example"_s, QString());
    Fixture f(site, domainsNamed(6));
    f.list.setCell(3, Column::bei, u"旧号"_s);
    // The first row answers last: the others overtake it when several are in flight.
    site.hold(u"d1.example"_s);
    f.runAll({.jobs = jobs, .yieldBetweenRows = yield});
    QCOMPARE(f.run.state(), BatchRun::State::Running);

    if (jobs > 1) {
        QTRY_COMPARE(f.ended.size(), 5);
        QCOMPARE(f.list.cell(1, Column::zt), kQuerying);
    } else {
        QTRY_COMPARE(site.waiting(), 1);
        QVERIFY(f.ended.isEmpty());
    }
    site.release();
    QTRY_COMPARE(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Complete});

    QCOMPARE(f.started, (QList<int>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(f.ended.size(), 6);
    if (jobs == 1)
        QCOMPARE(f.ended, (QList<int>{1, 2, 3, 4, 5, 6}));
    else
        QCOMPARE(f.ended.last(), 1);
    QCOMPARE(columnTexts(f.list, Column::bei),
             (QStringList{LookupSite::numberFor(u"d1.example"_s, 1), u"未备案"_s, u"旧号"_s,
                          LookupSite::numberFor(u"d4.example"_s, 1),
                          LookupSite::numberFor(u"d5.example"_s, 1),
                          LookupSite::numberFor(u"d6.example"_s, 1)}));
    QCOMPARE(columnTexts(f.list, Column::zt),
             (QStringList{kDone, kDone, kQuerying, kDone, kDone, kDone}));
    QCOMPARE(f.run.rowsDone(), 6);
    QCOMPARE(f.run.rowsWithoutPage(), 1);
    // The typed verdict each row ended with, and the counts made from it.
    QCOMPARE(f.verdicts.value(1), Answer::registered(LookupSite::numberFor(u"d1.example"_s, 1)));
    QCOMPARE(f.verdicts.value(2), Answer::of(Answer::Kind::Unregistered));
    QCOMPARE(f.verdicts.value(3).kind, Answer::Kind::NoPage);
    QCOMPARE(f.verdicts.value(3).reason, NoPageReason::EmptyAnswer);
    QCOMPARE(f.run.counts().of(Answer::Kind::Registered), 4);
    // Each answer says when it came, and which source gave it.
    for (int position = 1; position <= 6; ++position) {
        QVERIFY(f.answeredAt.value(position) > 0);
        QCOMPARE(f.sources.value(position), u"page"_s);
    }
    QCOMPARE(f.run.counts().of(Answer::Kind::Unregistered), 1);
    QCOMPARE(f.run.state(), BatchRun::State::Idle);
    QCOMPARE(f.fetcher.fetchesInFlight(), 0);
}

void TestBatchRun::jobsKeepThatManyInFlight()
{
    LookupSite site;
    site.setAnswerDelay(40);
    Fixture f(site, domainsNamed(12));
    f.runAll({.jobs = 4});

    QTRY_COMPARE(f.outcomes.size(), 1);
    QCOMPARE(f.outcomes.first(), BatchRun::Outcome::Complete);
    QCOMPARE(site.peakConcurrency(), 4);
    QCOMPARE(site.asked().size(), 12);
    QCOMPARE(columnTexts(f.list, Column::zt), QStringList(12, kDone));
}

void TestBatchRun::delaySpacesRequestStarts()
{
    constexpr int kDelayMs = 80;
    LookupSite site;
    Fixture f(site, domainsNamed(5));
    f.runAll({.jobs = 4, .delayMs = kDelayMs});

    QTRY_COMPARE(f.outcomes.size(), 1);
    const QList<double> arrivals = site.arrivals();
    QCOMPARE(arrivals.size(), 5);
    // The site sees the gaps the run keeps, give or take when a busy machine lets each request
    // arrive; without the delay they would be a millisecond or so.
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals[i] - arrivals[i - 1] >= kDelayMs / 2,
                 qPrintable(u"gap %1: %2 ms"_s.arg(i).arg(arrivals[i] - arrivals[i - 1])));
    QVERIFY(arrivals.last() - arrivals.first() >= 4 * kDelayMs - kDelayMs / 2);
    // Never more than one at a time: each page comes long before the next may start.
    QCOMPARE(site.peakConcurrency(), 1);
}

void TestBatchRun::retriesOnlyRowsWithoutPage()
{
    constexpr int kPauseMs = 100;
    LookupSite site;
    site.failFirst(u"d1.example"_s, 2);   // answered on its third try
    site.failFirst(u"d2.example"_s, 100); // never answered
    site.setPage(u"d3.example"_s, u"<p>没有可用的标记</p>"_s);
    Fixture f(site, domainsNamed(3));
    f.list.setCell(2, Column::bei, u"旧号"_s);
    f.runAll({.jobs = 2, .retries = 2, .retryPauseMs = kPauseMs});

    QTRY_COMPARE(f.outcomes.size(), 1);
    const QStringList asked = site.asked();
    QCOMPARE(asked.count(u"d1.example"_s), 3);
    QCOMPARE(asked.count(u"d2.example"_s), 3);
    // A page that was read is final, even one that says nothing.
    QCOMPARE(asked.count(u"d3.example"_s), 1);
    QCOMPARE(columnTexts(f.list, Column::bei),
             (QStringList{LookupSite::numberFor(u"d1.example"_s, 3), u"旧号"_s, u"未知"_s}));
    QCOMPARE(columnTexts(f.list, Column::zt), (QStringList{kDone, kQuerying, u"查询错误"_s}));
    QCOMPARE(f.run.rowsWithoutPage(), 1);
    QCOMPARE(f.run.requestsSent(), 7);
    QCOMPARE(f.started, (QList<int>{1, 2, 3}));
    QCOMPARE(f.attempts, (QHash<int, int>{{1, 3}, {2, 3}, {3, 1}}));

    // The pauses grow: the second wait of the row that never answers is the longer one.
    QList<double> tries;
    const QList<double> arrivals = site.arrivals();
    for (int i = 0; i < asked.size(); ++i) {
        if (asked[i] == u"d2.example"_s)
            tries.append(arrivals[i]);
    }
    QVERIFY(tries[1] - tries[0] >= kPauseMs * 3 / 4);
    QVERIFY(tries[2] - tries[1] >= kPauseMs * 3 / 2);
}

void TestBatchRun::stopFinishesRowsInFlight()
{
    LookupSite site;
    Fixture f(site, domainsNamed(6));
    for (int position = 1; position <= 6; ++position)
        f.list.setCell(position, Column::bei, u"旧号"_s);
    site.hold(u"d2.example"_s);
    site.hold(u"d3.example"_s);
    f.runAll({.jobs = 2});
    QTRY_COMPARE(site.waiting(), 2);
    f.run.requestStop();
    QCOMPARE(f.run.state(), BatchRun::State::Stopping);
    site.release();

    QTRY_COMPARE(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Stopped});
    QStringList asked = site.asked();
    asked.sort();
    QCOMPARE(asked, (QStringList{u"d1.example"_s, u"d2.example"_s, u"d3.example"_s}));
    QCOMPARE(
        columnTexts(f.list, Column::bei),
        (QStringList{LookupSite::numberFor(u"d1.example"_s, 1),
                     LookupSite::numberFor(u"d2.example"_s, 1),
                     LookupSite::numberFor(u"d3.example"_s, 1), u"旧号"_s, u"旧号"_s, u"旧号"_s}));
    QCOMPARE(columnTexts(f.list, Column::zt),
             (QStringList{kDone, kDone, kDone, QString(), QString(), QString()}));
    QCOMPARE(f.run.state(), BatchRun::State::Idle);
}

void TestBatchRun::stopWhileLastRowsAreAskedIsComplete()
{
    LookupSite site;
    Fixture f(site, domainsNamed(3));
    site.hold(u"d2.example"_s);
    site.hold(u"d3.example"_s);
    f.runAll({.jobs = 2});
    QTRY_COMPARE(site.waiting(), 2);
    QTRY_COMPARE(f.ended, QList<int>{1});
    // Every row has been started: nothing is left for the stop to leave out.
    QCOMPARE(f.started, (QList<int>{1, 2, 3}));
    f.run.requestStop();
    site.release();

    QTRY_COMPARE(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Complete});
    QCOMPARE(columnTexts(f.list, Column::zt), (QStringList{kDone, kDone, kDone}));
}

void TestBatchRun::cancelDropsFetchesAtOnce()
{
    LookupSite site;
    Fixture f(site, domainsNamed(4));
    f.list.setCell(2, Column::bei, u"旧号"_s);
    site.hold(u"d1.example"_s);
    site.hold(u"d2.example"_s);
    f.runAll({.jobs = 2});
    QTRY_COMPARE(site.waiting(), 2);

    f.run.cancel();

    // Ended within the call, with nothing left in flight.
    QCOMPARE(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Cancelled});
    QCOMPARE(f.run.state(), BatchRun::State::Idle);
    QCOMPARE(f.fetcher.fetchesInFlight(), 0);
    // The two rows whose requests went out are cut off with that request counted; the rows
    // never started are not.
    QCOMPARE(f.cutOff.keys().size(), 2);
    for (int position : {1, 2}) {
        QCOMPARE(f.cutOff.value(position).kind, Answer::Kind::NotAsked);
        QCOMPARE(f.cutOff.value(position).attempts, 1);
        QCOMPARE(f.cutOff.value(position).answeredAtMs, 0);
    }
    site.release();
    QTRY_COMPARE(site.waiting(), 0);
    // A fetch of its own runs the event loop past the moment the held answers went out; they
    // are not read, and the rows stay as the cancel left them.
    QVERIFY(!f.fetcher.GetBody(u"http://"_s + site.host() + u"/search/x"_s).isEmpty());
    QCOMPARE(columnTexts(f.list, Column::zt),
             (QStringList{kQuerying, kQuerying, QString(), QString()}));
    QCOMPARE(f.list.cell(2, Column::bei), u"旧号"_s);
    QVERIFY(f.ended.isEmpty());
    QStringList asked = site.asked();
    asked.sort();
    QCOMPARE(asked, (QStringList{u"d1.example"_s, u"d2.example"_s, u"x"_s}));
}

void TestBatchRun::cancelKeepsTheAnswerOfARowWaitingToRetry()
{
    // Nothing listens there: the row is refused, and waits long for its retry.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString host = u"127.0.0.1:%1"_s.arg(closed.serverPort());
    closed.close();
    Fixture f(host, domainsNamed(1));
    f.runAll({.retries = 3, .retryPauseMs = 60000});
    QTRY_COMPARE(f.run.requestsSent(), 1);
    QTRY_COMPARE(f.fetcher.fetchesInFlight(), 0);
    QCOMPARE(f.run.state(), BatchRun::State::Running);

    f.run.cancel();

    QVERIFY(f.ended.isEmpty());
    const Answer answer = f.cutOff.value(1);
    QCOMPARE(answer.kind, Answer::Kind::NoPage);
    QCOMPARE(answer.reason, NoPageReason::Refused);
    QCOMPARE(answer.attempts, 1);
    QVERIFY(answer.answeredAtMs > 0);
}

void TestBatchRun::refusalIsRetriedAfterItsWait_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("retryPauseMs");
    // The least time between the refusal and the retry: the longer of the two.
    QTest::addColumn<int>("waitMs");
    QTest::newRow("503 asking for a second") << 503 << QByteArray("1") << 50 << 1000;
    QTest::newRow("429 asking for a second") << 429 << QByteArray("1") << 50 << 1000;
    QTest::newRow("500 asking for a second") << 500 << QByteArray("1") << 50 << 1000;
    QTest::newRow("502 asking for less than the pause") << 502 << QByteArray("0") << 300 << 300;
    QTest::newRow("504 without Retry-After: the pause") << 504 << QByteArray() << 300 << 300;
}

void TestBatchRun::refusalIsRetriedAfterItsWait()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, retryPauseMs);
    QFETCH(int, waitMs);
    BusySite site;
    site.refuseFirst(u"d1.example"_s, 1, status, retryAfter);
    Fixture f(site.host(), domainsNamed(2));
    f.runAll({.jobs = 1, .retries = 2, .retryPauseMs = retryPauseMs, .refusalsAreNoPage = true});

    QTRY_COMPARE_WITH_TIMEOUT(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Complete},
                              10000);
    const QList<BusySite::Answer> tries = site.answersFor(u"d1.example"_s);
    QCOMPARE(tries.size(), 2);
    QCOMPARE(tries[0].status, status);
    QCOMPARE(tries[1].status, 200);
    QVERIFY2(tries[1].atMs >= tries[0].atMs + waitMs,
             qPrintable(u"retried %1 ms after the refusal"_s.arg(tries[1].atMs - tries[0].atMs)));
    // Answered on its retry, with the page of the second lookup.
    QCOMPARE(f.verdicts.value(1), Answer::registered(LookupSite::numberFor(u"d1.example"_s, 2)));
    QCOMPARE(f.attempts, (QHash<int, int>{{1, 2}, {2, 1}}));
    QCOMPARE(columnTexts(f.list, Column::bei),
             (QStringList{LookupSite::numberFor(u"d1.example"_s, 2),
                          LookupSite::numberFor(u"d2.example"_s, 1)}));
    QCOMPARE(columnTexts(f.list, Column::zt), (QStringList{kDone, kDone}));
    QCOMPARE(f.run.requestsSent(), 3);
}

void TestBatchRun::rowRefusedOnEveryTryEndsWithoutPage_data()
{
    QTest::addColumn<int>("status");
    for (const int status : {408, 425, 429, 500, 502, 503, 504})
        QTest::addRow("%d", status) << status;
}

void TestBatchRun::rowRefusedOnEveryTryEndsWithoutPage()
{
    QFETCH(int, status);
    constexpr int kRetries = 2;
    BusySite site;
    site.refuseFirst(u"d1.example"_s, 100, status);
    Fixture f(site.host(), domainsNamed(1));
    f.list.setCell(1, Column::bei, u"旧号"_s);
    f.runAll({.jobs = 1, .retries = kRetries, .retryPauseMs = 10, .refusalsAreNoPage = true});

    QTRY_COMPARE_WITH_TIMEOUT(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Complete},
                              20000);
    QCOMPARE(site.answers().size(), kRetries + 1);
    QCOMPARE(f.verdicts.value(1), noPage(NoPageReason::HttpStatus, status));
    QCOMPARE(f.attempts.value(1), kRetries + 1);
    // The refusal's page was not read: the row shows what any row without a page shows.
    QCOMPARE(f.list.cell(1, Column::bei), u"旧号"_s);
    QCOMPARE(f.list.cell(1, Column::zt), kQuerying);
    QCOMPARE(f.run.rowsWithoutPage(), 1);
    QCOMPARE(f.run.counts().of(Answer::Kind::NoPage), 1);
}

void TestBatchRun::answersThatStayPages_data()
{
    QTest::addColumn<bool>("refusalsAreNoPage");
    QTest::addColumn<int>("status");
    // The window reads every answer with a status as a page, refusals included.
    QTest::newRow("the window: 503") << false << 503;
    QTest::newRow("the window: 429") << false << 429;
    QTest::newRow("the window: 500") << false << 500;
    // A status that is no refusal is the site's answer, not a request to come back.
    QTest::newRow("refusals as no page: 404") << true << 404;
    QTest::newRow("refusals as no page: 403") << true << 403;
}

void TestBatchRun::answersThatStayPages()
{
    QFETCH(bool, refusalsAreNoPage);
    QFETCH(int, status);
    BusySite site;
    site.refuseFirst(u"d1.example"_s, 1, status, "1");
    Fixture f(site.host(), domainsNamed(2));
    BatchRun::Settings settings;
    settings.retries = 2;
    settings.refusalsAreNoPage = refusalsAreNoPage;
    f.runAll(settings);

    QTRY_COMPARE(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Complete});
    QCOMPARE(f.verdicts.value(1), Answer::registered(BusySite::busyNumber()));
    QCOMPARE(f.list.cell(1, Column::bei), BusySite::busyNumber());
    QCOMPARE(f.list.cell(1, Column::zt), kDone);
    QCOMPARE(f.attempts, (QHash<int, int>{{1, 1}, {2, 1}}));
    QCOMPARE(site.answers().size(), 2);
    // Nor does it slow the run.
    for (const BatchRun::Pacing &pacing : std::as_const(f.pacings)) {
        QVERIFY(!pacing.slowedBySite);
        QCOMPARE(pacing.spacingMs, 0);
        QCOMPARE(pacing.waitMs, 0);
    }
}

void TestBatchRun::siteLimitingTheRateSlowsTheRun()
{
    constexpr int kSiteSpacingMs = 250;
    BusySite site;
    site.refuseCloserThan(kSiteSpacingMs, "1");
    const QStringList domains = domainsNamed(6);
    Fixture f(site.host(), domains);
    // Three at once and no delay of its own: the site refuses the run's first burst.
    f.runAll({.jobs = 3, .retries = 3, .retryPauseMs = 10, .refusalsAreNoPage = true});

    QTRY_COMPARE_WITH_TIMEOUT(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Complete},
                              30000);
    // Each row with the page of its last lookup, the one that was not refused.
    for (int position = 1; position <= domains.size(); ++position) {
        const QString &domain = domains[position - 1];
        QCOMPARE(f.verdicts.value(position), Answer::registered(LookupSite::numberFor(
                                                 domain, int(site.answersFor(domain).size()))));
    }
    QCOMPARE(columnTexts(f.list, Column::zt), QStringList(domains.size(), kDone));

    const QList<BusySite::Answer> answers = site.answers();
    const auto firstRefusal = std::find_if(
        answers.begin(), answers.end(), [](const BusySite::Answer &a) { return a.status == 429; });
    QVERIFY(firstRefusal != answers.end());
    // Once the site's wait had passed, every request came far enough after the one before.
    const double waitEnds = firstRefusal->atMs + 1000;
    int afterTheWait = 0;
    for (const BusySite::Answer &answer : answers) {
        if (answer.atMs < waitEnds)
            continue;
        ++afterTheWait;
        QVERIFY2(answer.status == 200,
                 qPrintable(u"%1 refused at %2 ms"_s.arg(answer.domain).arg(answer.atMs)));
    }
    // The refused rows were among them, asked again.
    int refused = 0;
    for (const BusySite::Answer &answer : answers)
        refused += answer.status == 429 ? 1 : 0;
    QVERIFY(afterTheWait >= refused);
    int attempts = 0;
    for (const int tries : std::as_const(f.attempts))
        attempts += tries;
    QCOMPARE(attempts, int(answers.size()));
    QCOMPARE(f.run.requestsSent(), int(answers.size()));

    // The run said it had slowed down, then came back toward its own pace answer by answer.
    const auto slowest =
        std::max_element(f.pacings.begin(), f.pacings.end(),
                         [](const auto &a, const auto &b) { return a.spacingMs < b.spacingMs; });
    QVERIFY(slowest->slowedBySite);
    // Wider apart than the site asks, though some answers may have eased it already.
    QVERIFY(slowest->spacingMs > kSiteSpacingMs);
    QVERIFY(slowest + 1 != f.pacings.end());
    for (auto pacing = slowest + 1; pacing != f.pacings.end(); ++pacing)
        QVERIFY(pacing->spacingMs <= (pacing - 1)->spacingMs);
    QVERIFY(f.pacings.last().spacingMs < slowest->spacingMs);
}

void TestBatchRun::manyJobsShareTheBodyBudget()
{
    // Sixty-four fetches at once of pages that each unpack to a gibibyte: each may take its share
    // of the budget and no more, where alone it could take the usual cap.
    constexpr int kJobs = 64;
    const std::string body = gzipOfBlankMebibytes(1024).toStdString();
    QVERIFY(!body.empty());
    LocalHttpServer server;
    server.server().Get(R"(/search/(.*))",
                        [&body](const httplib::Request &, httplib::Response &response) {
                            response.set_header("Content-Encoding", "gzip");
                            response.set_content(body, "text/html; charset=utf-8");
                        });
    server.start();

    Fixture f(server.host(), domainsNamed(kJobs));
    QList<qsizetype> capsSeen;
    QObject::connect(&f.run, &BatchRun::rowStarting, &f.run,
                     [&f, &capsSeen](int) { capsSeen.append(f.fetcher.maxBodyBytes()); });
    const qint64 residentBefore = SystemMemory::procFileBytes("/proc/self/status", "VmRSS:");
    f.runAll({.jobs = kJobs});
    QTRY_COMPARE_WITH_TIMEOUT(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Complete},
                              60000);
    const qint64 peak = SystemMemory::procFileBytes("/proc/self/status", "VmHWM:");

    QCOMPARE(capsSeen, QList<qsizetype>(kJobs, BatchRun::bodyCapFor(kJobs)));
    QCOMPARE(BatchRun::bodyCapFor(kJobs), BatchRun::kAllFetchesBodyBudget / kJobs);
    // The fetcher's own cap again once the run is over.
    QCOMPARE(f.fetcher.maxBodyBytes(), PageFetcher::kMaxBodyBytes);
    for (int position = 1; position <= kJobs; ++position) {
        QCOMPARE(f.verdicts.value(position).kind, Answer::Kind::NoPage);
        QCOMPARE(f.verdicts.value(position).reason, NoPageReason::TooLarge);
    }
    QVERIFY(residentBefore > 0 && peak > 0);
    const qint64 grown = peak - residentBefore;
    QVERIFY2(grown < kMemoryBound, qPrintable(u"grew by %1 MiB"_s.arg(grown >> 20)));
}

void TestBatchRun::fallbackToTheNextSource_data()
{
    using Says = ScriptedSite::Says;
    QTest::addColumn<Says>("first");
    QTest::addColumn<Says>("second");
    QTest::addColumn<Answer>("expected"); // without attempts and time
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("askedOfSecond");

    const Answer registered = Answer::registered(u"京ICP备7号"_s);
    QTest::newRow("the first answers")
        << Says::Registered << Says::Unregistered << registered << u"first"_s << 0;
    QTest::newRow("unregistered is an answer too")
        << Says::Unregistered << Says::Registered << Answer::of(Answer::Kind::Unregistered)
        << u"first"_s << 0;
    QTest::newRow("first unknown, second registered")
        << Says::Unknown << Says::Registered << registered << u"second"_s << 1;
    QTest::newRow("first refuses, second registered")
        << Says::Busy << Says::Registered << registered << u"second"_s << 1;
    QTest::newRow("first without a page, second unknown")
        << Says::Empty << Says::Unknown << Answer::of(Answer::Kind::Unknown) << u"second"_s << 1;
    QTest::newRow("both fail: the last one's reason")
        << Says::Unknown << Says::Busy << noPage(NoPageReason::HttpStatus, 503) << u"second"_s << 1;
}

void TestBatchRun::fallbackToTheNextSource()
{
    QFETCH(ScriptedSite::Says, first);
    QFETCH(ScriptedSite::Says, second);
    QFETCH(Answer, expected);
    QFETCH(QString, source);
    QFETCH(int, askedOfSecond);
    const ScriptedSite a(first);
    const ScriptedSite b(second);
    Fixture f(a.host(), domainsNamed(1));
    f.run.setLanes(twoSources(a, b));
    f.runAll({.retries = 0, .refusalsAreNoPage = true});
    QTRY_COMPARE(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Complete});

    QCOMPARE(f.verdicts.value(1), expected);
    QCOMPARE(f.sources.value(1), source);
    QCOMPARE(f.attempts.value(1), 1 + askedOfSecond);
    QCOMPARE(a.arrivals().size(), 1);
    QCOMPARE(b.arrivals().size(), askedOfSecond);
    // Started once, whatever sources it passes through.
    QCOMPARE(f.started, QList<int>{1});
}

void TestBatchRun::oneSourceRefusingSlowsNoOther()
{
    // Every row is unknown at the first source, and the second refuses every one with 429: the
    // second slows down to a request a second or slower, the first keeps its own pace.
    const ScriptedSite a(ScriptedSite::Says::Unknown);
    const ScriptedSite b(ScriptedSite::Says::TooManyRequests);
    Fixture f(a.host(), domainsNamed(4));
    f.run.setLanes(twoSources(a, b));
    f.runAll({.retries = 0, .refusalsAreNoPage = true});
    QTRY_COMPARE_WITH_TIMEOUT(f.outcomes, QList<BatchRun::Outcome>{BatchRun::Outcome::Complete},
                              30000);

    const QList<double> first = a.arrivals();
    const QList<double> second = b.arrivals();
    QCOMPARE(first.size(), 4);
    QCOMPARE(second.size(), 4);
    for (qsizetype i = 1; i < second.size(); ++i)
        QVERIFY2(second[i] - second[i - 1] >= 900, qPrintable(QString::number(second[i])));
    // The first source asked every row before the second had slowly got through two of them.
    QVERIFY2(first.last() < second[2] - 900, qPrintable(QString::number(first.last())));
    for (int position = 1; position <= 4; ++position)
        QCOMPARE(f.verdicts.value(position), noPage(NoPageReason::HttpStatus, 429));
}

QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
