/*
 * Drives Form1's batch query against a LookupSite on loopback. Each test checks what the run
 * leaves behind: the panel 2 texts, the domains the site was asked in order, the number and status
 * columns, the batch button's caption and the controls' enabled states. In most tests the click
 * returns only when the run is over, so the checks follow it directly. Tests that must act during
 * a fetch hold a domain at the site's gate, and use whenReady to click or close once that lookup
 * waits.
 */
#include "FormHelpers.h"
#include "LookupSite.h"
#include "WhenReady.h"

#include "LocalHttpServer.h"
#include "RegistrySource.h"

#include "domains/DomainListModel.h"
#include "lookup/Source.h"
#include "window/Form1.h"
#include "window/StatusBar.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

const QString kDone = u"查询完毕"_s;
const QString kQuerying = u"查询中"_s;
const QList<bool> kAllEnabled{true, true, true, true, true, true};
// The list and the add, import and export buttons held; the batch and forum buttons usable.
const QList<bool> kHeldByRun{false, false, false, false, true, true};

QString started(int n)
{
    // The text at the start of a run over n rows; for example, started(3) for three rows.
    return u"开始查询,当前共有%1个域名需查询.."_s.arg(n);
}

QString querying(int n, int i)
{
    // querying(3, 2) is the text while the second of three rows is fetched, and a run writes one
    // such text per row, in order.
    return u"共有%1个域名，正在查询第%2个.."_s.arg(n).arg(i);
}

// The texts written into status panel 2, in order.
QStringList messages(const QSignalSpy &spy)
{
    // Each spy entry holds the panel number and the text. Only panel 2 is kept, so texts in other
    // panels stay out of the comparison.
    QStringList texts;
    for (const QList<QVariant> &call : spy) {
        if (call.at(0).toInt() == 2)
            texts.append(call.at(1).toString());
    }
    return texts;
}

} // namespace

class TestBatchQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void threeRows();
    void windowWithOnlyAJsonSource();
    void emptyList();
    void stopDuringRun_data();
    void stopDuringRun();
    void secondRunOverwrites();
    void noPageLeavesQuerying_data();
    void noPageLeavesQuerying();
    void addressCarriesDomainAsHeld_data();
    void addressCarriesDomainAsHeld();
    void closingDuringFetchLeavesWindowAlone_data();
    void closingDuringFetchLeavesWindowAlone();
    void noLookupSiteChangesNoRow_data();
    void noLookupSiteChangesNoRow();
};

void TestBatchQuery::threeRows()
{
    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    form.model()->appendRows({u"a.example"_s, u"b.example"_s, u"c.example"_s});
    QSignalSpy spy(form.s1(), &StatusBar::panelTextChanged);
    QList<QList<bool>> statesPerRow;
    // The handler runs at each per-row text, that is during the run, so it records the control
    // states mid-run.
    connect(form.s1(), &StatusBar::panelTextChanged, this, [&](int, const QString &text) {
        if (text.startsWith(u"共有"))
            statesPerRow.append(controlStates(form));
    });

    form.Command2()->click();

    QCOMPARE(messages(spy), (QStringList{started(3), querying(3, 1), querying(3, 2), querying(3, 3),
                                         u"查询完毕.."_s}));
    QCOMPARE(site.asked(), (QStringList{u"a.example"_s, u"b.example"_s, u"c.example"_s}));
    QCOMPARE(columnTexts(form, Column::bei),
             (QStringList{LookupSite::numberFor(u"a.example"_s, 1),
                          LookupSite::numberFor(u"b.example"_s, 1),
                          LookupSite::numberFor(u"c.example"_s, 1)}));
    QCOMPARE(columnTexts(form, Column::zt), (QStringList{kDone, kDone, kDone}));
    // Three rows give three per-row texts, each seen with the list and the add, import and export
    // buttons held.
    QCOMPARE(statesPerRow, (QList<QList<bool>>{kHeldByRun, kHeldByRun, kHeldByRun}));
    QCOMPARE(form.Command2()->text(), u"批量查询"_s);
    QCOMPARE(controlStates(form), kAllEnabled);
}

void TestBatchQuery::emptyList()
{
    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    QSignalSpy spy(form.s1(), &StatusBar::panelTextChanged);

    form.Command2()->click();

    // An empty list gives a single prompt before any lookup, and leaves the window as it was
    // before the click.
    QCOMPARE(messages(spy), QStringList{u"请先添加或导入域名.."_s});
    QCOMPARE(form.Command2()->text(), u"批量查询"_s);
    QCOMPARE(controlStates(form), kAllEnabled);
    QVERIFY(site.asked().isEmpty());
}

void TestBatchQuery::stopDuringRun_data()
{
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<int>("clicks");        // on the batch button while the held row waits
    QTest::addColumn<QStringList>("texts"); // in status panel 2
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("states");

    const QString a = u"a.example"_s;
    const QString held = u"held.example"_s;
    const QString numberA = LookupSite::numberFor(a, 1);
    const QString numberHeld = LookupSite::numberFor(held, 1);
    const QString oldNumber = u"旧号"_s;
    const QString oldState = u"旧状态"_s;

    // The row being fetched when the stop came is finished; the rows after it keep what they had.
    QTest::newRow("stop during the second of five")
        << QStringList{a, held, u"c.example"_s, u"d.example"_s, u"e.example"_s} << 1
        << QStringList{started(5), querying(5, 1), querying(5, 2), u"停止查询.."_s}
        << QStringList{a, held} << QStringList{numberA, numberHeld, oldNumber, oldNumber, oldNumber}
        << QStringList{kDone, kDone, oldState, oldState, oldState};
    // No row is left to stop before, so the run ends as a complete one.
    QTest::newRow("stop during the last row ends complete")
        << QStringList{a, held} << 1
        << QStringList{started(2), querying(2, 1), querying(2, 2), u"查询完毕.."_s}
        << QStringList{a, held} << QStringList{numberA, numberHeld} << QStringList{kDone, kDone};
    // A click while "开始查询" shows starts neither a restart nor a second run.
    QTest::newRow("click while the stop is pending")
        << QStringList{a, held, u"c.example"_s} << 2
        << QStringList{started(3), querying(3, 1), querying(3, 2), u"请先添加或导入域名.."_s,
                       u"停止查询.."_s}
        << QStringList{a, held} << QStringList{numberA, numberHeld, oldNumber}
        << QStringList{kDone, kDone, oldState};
}

void TestBatchQuery::stopDuringRun()
{
    QFETCH(QStringList, domains);
    QFETCH(int, clicks);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, states);

    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    form.model()->appendRows(domains);
    // Only rows after the held one get old values, so a stop shows as those rows left untouched.
    const int heldPosition = domains.indexOf(u"held.example"_s) + 1;
    for (int position = heldPosition + 1; position <= domains.size(); ++position) {
        form.model()->setCell(position, Column::bei, u"旧号"_s);
        form.model()->setCell(position, Column::zt, u"旧状态"_s);
    }
    site.hold(u"held.example"_s);
    QSignalSpy spy(form.s1(), &StatusBar::panelTextChanged);
    QString captionAfterClicks;
    QList<bool> statesWhileStopping;
    // whenReady polls until the held lookup waits at the gate, so the clicks land while the run is
    // inside that fetch.
    const auto stop = whenReady([&] { return site.waiting() == 1; },
                                [&] {
                                    for (int click = 0; click < clicks; ++click)
                                        form.Command2()->click();
                                    captionAfterClicks = form.Command2()->text();
                                    statesWhileStopping = controlStates(form);
                                    // The release comes last, so the caption and control states
                                    // are read while the fetch is still pending.
                                    site.release();
                                });

    form.Command2()->click();

    // While the stop waits for the fetch, the caption reads 开始查询 and the controls stay as they
    // were during the run.
    QCOMPARE(captionAfterClicks, u"开始查询"_s);
    QCOMPARE(statesWhileStopping, kHeldByRun);
    QCOMPARE(messages(spy), texts);
    QCOMPARE(site.asked(), asked);
    QCOMPARE(columnTexts(form, Column::bei), numbers);
    QCOMPARE(columnTexts(form, Column::zt), states);
    QCOMPARE(form.Command2()->text(), u"批量查询"_s);
    QCOMPARE(controlStates(form), kAllEnabled);
}

void TestBatchQuery::secondRunOverwrites()
{
    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    form.model()->appendRows({u"a.example"_s, u"b.example"_s});

    form.Command2()->click();
    // Each click runs to the end in turn. Each domain's second lookup gets a number ending in -2,
    // which shows the second run overwrote the first.
    form.Command2()->click();

    QCOMPARE(site.asked(),
             (QStringList{u"a.example"_s, u"b.example"_s, u"a.example"_s, u"b.example"_s}));
    QCOMPARE(columnTexts(form, Column::bei),
             (QStringList{LookupSite::numberFor(u"a.example"_s, 2),
                          LookupSite::numberFor(u"b.example"_s, 2)}));
    QCOMPARE(columnTexts(form, Column::zt), (QStringList{kDone, kDone}));
    QCOMPARE(form.s1()->panelText(2), u"查询完毕.."_s);
}

void TestBatchQuery::noPageLeavesQuerying_data()
{
    QTest::addColumn<bool>("serverListens");
    QTest::addColumn<QStringList>("statuses");
    QTest::newRow("answer with an empty body") << true << QStringList{kDone, kQuerying, kDone};
    QTest::newRow("nothing listens") << false << QStringList{kQuerying, kQuerying, kQuerying};
}

void TestBatchQuery::noPageLeavesQuerying()
{
    QFETCH(bool, serverListens);
    QFETCH(QStringList, statuses);

    LookupSite site;
    // An empty page makes the site answer b.example with no body. The other data row sets a
    // refused connection against this.
    site.setPage(u"b.example"_s, QString());
    // Nothing listens on the port unusedLoopbackPort gives, so every fetch fails to connect
    // instead of getting an empty answer.
    const QString host = serverListens ? site.host() : u"127.0.0.1:%1"_s.arg(unusedLoopbackPort());
    Form1 form(lookupSiteAt(host));
    unlockCommands(form);
    form.model()->appendRows({u"a.example"_s, u"b.example"_s, u"c.example"_s});
    form.model()->setCell(2, Column::bei, u"京ICP备旧号"_s);
    form.model()->setCell(2, Column::zt, kDone);

    form.Command2()->click();

    // In both cases row 2 keeps the querying status and its old number, since no page came for it.
    QCOMPARE(form.model()->cell(2, Column::zt), kQuerying);
    QCOMPARE(form.model()->cell(2, Column::bei), u"京ICP备旧号"_s);
    // The run goes on past a row without an answer and ends as usual.
    QCOMPARE(columnTexts(form, Column::zt), statuses);
    QCOMPARE(form.s1()->panelText(2), u"查询完毕.."_s);
    QCOMPARE(controlStates(form), kAllEnabled);
}

void TestBatchQuery::addressCarriesDomainAsHeld_data()
{
    QTest::addColumn<QString>("domain");
    QTest::newRow("letters in both cases") << u"MiXed.Example.COM"_s;
    QTest::newRow("empty domain") << QString();
    QTest::newRow("Chinese domain") << u"例子.中国"_s;
    QTest::newRow("blanks around it") << u" a.example "_s;
}

void TestBatchQuery::addressCarriesDomainAsHeld()
{
    QFETCH(QString, domain);

    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    form.model()->appendRows({domain});

    form.Command2()->click();

    // The site takes the domain from the request path. So equal text here and in the number shows
    // the domain was sent as the row holds it, whether its case is mixed, it has blanks, it is
    // non-ASCII or it is empty.
    QCOMPARE(site.asked(), QStringList{domain});
    QCOMPARE(form.model()->cell(1, Column::bei), LookupSite::numberFor(domain, 1));
}

void TestBatchQuery::closingDuringFetchLeavesWindowAlone_data()
{
    QTest::addColumn<bool>("exitEntry"); // the menu's "退出软件", else the close box
    QTest::addColumn<int>("heldRow");
    QTest::newRow("close box, a middle row") << false << 2;
    QTest::newRow("close box, the last row") << false << 3;
    QTest::newRow("exit entry, a middle row") << true << 2;
    QTest::newRow("exit entry, the last row") << true << 3;
}

void TestBatchQuery::closingDuringFetchLeavesWindowAlone()
{
    QFETCH(bool, exitEntry);
    QFETCH(int, heldRow);

    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    form.show();
    // The window is shown and exposed, so that a close through its window handle or the exit entry
    // acts as it does for a user.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList domains{u"a.example"_s, u"b.example"_s, u"c.example"_s};
    form.model()->appendRows(domains);
    form.model()->setCell(heldRow, Column::bei, u"旧号"_s);
    // heldRow counts rows from 1 while domains is 0-based, hence the minus one.
    site.hold(domains.at(heldRow - 1));
    QSignalSpy spy(form.s1(), &StatusBar::panelTextChanged);
    const auto close = whenReady([&] { return site.waiting() == 1; },
                                 [&] {
                                     if (exitEntry)
                                         form.menuEntry(u"endd"_s)->trigger();
                                     else
                                         form.windowHandle()->close();
                                 });

    form.Command2()->click();

    // The close ended the wait: the server still holds the answer.
    QCOMPARE(site.waiting(), 1);
    QVERIFY(form.isClosing());
    QVERIFY(!form.isVisible());
    // Nothing was written after the close.
    QStringList expectedMessages{started(3)};
    // These are the expected results of a close at heldRow. For example, heldRow 2 gives kDone,
    // kQuerying and an empty third status, with per-row texts for rows 1 and 2 only.
    QStringList states;
    for (int position = 1; position <= 3; ++position) {
        if (position <= heldRow)
            expectedMessages.append(querying(3, position));
        states.append(position < heldRow ? kDone : position == heldRow ? kQuerying : QString());
    }
    QCOMPARE(messages(spy), expectedMessages);
    // The caption and the controls stay as they were mid-run, since no ending step ran after the
    // close.
    QCOMPARE(form.Command2()->text(), u"停止查询"_s);
    QCOMPARE(controlStates(form), kHeldByRun);
    QCOMPARE(columnTexts(form, Column::zt), states);
    QCOMPARE(form.model()->cell(heldRow, Column::bei), u"旧号"_s);
    // first(heldRow) is the domains up to the held one, so no lookup starts after the close.
    QCOMPARE(site.asked(), domains.first(heldRow));
}

void TestBatchQuery::noLookupSiteChangesNoRow_data()
{
    QTest::addColumn<bool>("popup"); // the popup's single query instead of the batch button
    QTest::newRow("batch button") << false;
    QTest::newRow("popup query of the selected row") << true;
}

void TestBatchQuery::noLookupSiteChangesNoRow()
{
    QFETCH(bool, popup);

    // The address set gives only an update host and a forum, and there is no source, so no query
    // has a site to ask.
    Form1 form(AddressSet{{}, u"update.test"_s, u"http://forum.test/"_s});
    showScripted(form);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.model()->appendRows({u"a.example"_s, u"b.example"_s});
    form.model()->setCell(1, Column::bei, u"京ICP备00000001号"_s);
    form.model()->setCell(1, Column::zt, kDone);
    const QStringList bei = columnTexts(form, Column::bei);
    const QStringList zt = columnTexts(form, Column::zt);
    QSignalSpy spy(form.s1(), &StatusBar::panelTextChanged);

    // Both ways of starting a query must stop at the same notice before any row is touched.
    if (popup) {
        form.ListView1()->selectRow(1);
        form.menuEntry(u"cxym")->trigger();
    } else {
        form.Command2()->click();
    }

    const QString notice = u"未设置备案查询网站，请用选项 --lookup-host、环境变量 "
                           u"BEIAN_LOOKUP_HOST 或构建时的 "
                           u"-DBEIAN_DEFAULT_LOOKUP_HOST 指定，或用 --source 指定来源.."_s;
    QCOMPARE(messages(spy), QStringList{notice});
    QCOMPARE(form.s1()->panelText(2), notice);
    QCOMPARE(columnTexts(form, Column::ym), (QStringList{u"a.example"_s, u"b.example"_s}));
    QCOMPARE(columnTexts(form, Column::bei), bei);
    QCOMPARE(columnTexts(form, Column::zt), zt);
    QCOMPARE(form.Command2()->text(), u"批量查询"_s);
    QCOMPARE(controlStates(form), kAllEnabled);
}

void TestBatchQuery::windowWithOnlyAJsonSource()
{
    // A registry service that knows one of the two domains; no lookup site is set.
    LocalHttpServer registry;
    // The route answers by the search parameter: known.example gets one record, and any other
    // domain gets an empty list with code 200.
    registry.server().Get("/query/web", [](const httplib::Request &request,
                                           httplib::Response &response) {
        const bool known = request.get_param_value("search") == "known.example";
        response.set_content(
            known ? R"({"code":200,"params":{"list":[{"domain":"known.example",)"
                    R"("serviceLicence":"京ICP备12345678号-1","unitName":"某某科技有限公司"}]}})"
                  : R"({"code":200,"params":{"list":[]}})",
            "application/json");
    });
    registry.start();
    Source source = registrySource();
    // {domain} in the address stands for the row's domain, and the address points at the registry
    // server started above.
    source.url = u"http://"_s + registry.host() + u"/query/web?search={domain}"_s;

    // There is no lookup host, so the rows can be filled only from the json source.
    Form1 form(AddressSet{}, {source});
    form.model()->appendRows({u"known.example"_s, u"other.example"_s});
    form.Command2()->setEnabled(true);
    form.Command2()->click();
    // QTRY_COMPARE keeps the event loop running and checks again until the caption is back, which
    // marks the run's end.
    QTRY_COMPARE(form.Command2()->text(), u"批量查询"_s);
    QCOMPARE(form.model()->cell(1, Column::bei), u"京ICP备12345678号-1"_s);
    QCOMPARE(form.model()->cell(1, Column::zt), u"查询完毕"_s);
    // An empty record list under a good code leaves the row marked as not registered.
    QCOMPARE(form.model()->cell(2, Column::bei), u"未备案"_s);

    // And one row again from the popup menu's query.
    form.model()->setCell(1, Column::bei, QString());
    // index(0, 1) is the first row in model terms, while cell() counts rows from 1. cxym_Click
    // queries that current row again.
    form.ListView1()->setCurrentIndex(form.model()->index(0, 1));
    form.cxym_Click();
    QCOMPARE(form.model()->cell(1, Column::bei), u"京ICP备12345678号-1"_s);
}

QTEST_MAIN(TestBatchQuery)
#include "tst_batchquery.moc"
