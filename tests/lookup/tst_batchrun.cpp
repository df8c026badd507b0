#include "ListHelpers.h"
#include "LookupSite.h"

#include "domains/DomainListModel.h"
#include "lookup/BatchRun.h"
#include "lookup/PageFetcher.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kDone = u"查询完毕"_s;
const QString kQuerying = u"查询中"_s;

QStringList domainsNamed(int count)
{
    QStringList domains;
    for (int i = 1; i <= count; ++i)
        domains.append(u"d%1.example"_s.arg(i));
    return domains;
}

// A list of rows, the run over it, and what the run reported.
struct Fixture
{
    Fixture(const LookupSite &site, const QStringList &domains) : run(list, fetcher, site.host())
    {
        list.appendRows(domains);
        QObject::connect(&run, &BatchRun::rowStarting, &run,
                         [this](int position) { started.append(position); });
        QObject::connect(&run, &BatchRun::rowFinished, &run,
                         [this](int position, const Verdict &verdict) {
                             ended.append(position);
                             verdicts.insert(position, verdict);
                         });
        QObject::connect(&run, &BatchRun::finished, &run,
                         [this](BatchRun::Outcome how) { outcomes.append(how); });
    }

    void runAll(const BatchRun::Settings &settings)
    {
        run.setSettings(settings);
        run.start(1, list.count());
    }

    DomainListModel list;
    PageFetcher fetcher;
    BatchRun run;
    QList<int> started;
    QList<int> ended;
    QHash<int, Verdict> verdicts; // by position
    QList<BatchRun::Outcome> outcomes;
};

} // namespace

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
    QCOMPARE(f.verdicts.value(1), Verdict::registered(LookupSite::numberFor(u"d1.example"_s, 1)));
    QCOMPARE(f.verdicts.value(2), Verdict::of(Verdict::Kind::Unregistered));
    QCOMPARE(f.verdicts.value(3).kind, Verdict::Kind::NoPage);
    QCOMPARE(f.verdicts.value(3).reason, NoPageReason::EmptyAnswer);
    QCOMPARE(f.run.counts().of(Verdict::Kind::Registered), 4);
    QCOMPARE(f.run.counts().of(Verdict::Kind::Unregistered), 1);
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

QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batchrun.moc"
