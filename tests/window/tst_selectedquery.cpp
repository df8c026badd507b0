/*
 * Drives the menu entry "cxym" on a Form1 wired to a LookupSite and checks what a lookup of the
 * selected row leaves behind. The tests cover the panel 2 message when there is nothing to look
 * up, which controls are held while the site's answer waits, the texts written to columns bei and
 * zt, and the verdict each kind of page gives. Each test builds its own site and form, calls
 * unlockCommands before adding rows, and then triggers the entry once.
 */
#include "FormHelpers.h"
#include "LookupSite.h"
#include "WhenReady.h"

#include "domains/DomainListModel.h"
#include "window/Form1.h"
#include "window/ListView.h"
#include "window/StatusBar.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Six states, in the order controlStates returns them; every lookup that ends is expected to leave
// all of them enabled.
const QList<bool> kAllEnabled{true, true, true, true, true, true};
// The list, the add, import and export buttons and the batch button held; the forum usable.
const QList<bool> kHeldByQuery{false, false, false, false, false, true};

// Takes a 1-based row position and moves the current index to the model's 0-based row in column 1.
// For example, position 2 selects model row 1.
void selectRow(Form1 &form, int position)
{
    form.ListView1()->setCurrentIndex(form.model()->index(position - 1, 1));
}

} // namespace

class TestSelectedQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingToLookUp_data();
    void nothingToLookUp();
    void selectedRow();
    void verdicts_data();
    void verdicts();
};

// Covers three ways of having nothing to look up: no rows, rows but no selection, and a selected
// row whose domain is empty. A selected value of 0 means selectRow is skipped.
void TestSelectedQuery::nothingToLookUp_data()
{
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("batchButtonEnabled");

    QTest::newRow("empty list") << QStringList() << 0 << true;
    QTest::newRow("no row selected") << QStringList{u"a.example"_s, u"b.example"_s} << 0 << true;
    QTest::newRow("empty domain selected")
        << QStringList{u"a.example"_s, QString(), u"c.example"_s} << 2 << true;
    // Whatever the controls were, they stay so.
    QTest::newRow("before the buttons are unlocked") << QStringList() << 0 << false;
}

// In every case exactly one message goes to panel 2, no control changes, the site is never asked,
// and each row's zt cell stays empty.
void TestSelectedQuery::nothingToLookUp()
{
    QFETCH(QStringList, domains);
    QFETCH(int, selected);
    QFETCH(bool, batchButtonEnabled);

    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    // In the last row unlockCommands is skipped, so the check also holds for controls that are
    // still locked.
    if (batchButtonEnabled)
        unlockCommands(form);
    const QList<bool> statesBefore = controlStates(form);
    form.model()->appendRows(domains);
    if (selected > 0)
        selectRow(form, selected);
    QSignalSpy spy(form.s1(), &StatusBar::panelTextChanged);

    form.menuEntry(u"cxym")->trigger();

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(spy.at(0).at(1).toString(), u"请选择要查询的域名.."_s);
    QCOMPARE(controlStates(form), statesBefore);
    QVERIFY(site.asked().isEmpty());
    // One empty string per row, so the empty list expects an empty list.
    QCOMPARE(columnTexts(form, Column::zt), QStringList(domains.size(), QString()));
}

// The site holds the answer for held.example, so the whenReady callback runs while the lookup
// waits. It snapshots the controls and the row's status, then releases the answer. trigger()
// returns only after the lookup has ended, so these snapshots can only be taken inside the
// callback.
void TestSelectedQuery::selectedRow()
{
    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    form.model()->appendRows({u"a.example"_s, u"held.example"_s, u"c.example"_s});
    // An earlier result is overwritten.
    form.model()->setCell(2, Column::bei, u"京ICP备旧号"_s);
    form.model()->setCell(2, Column::zt, u"查询错误"_s);
    selectRow(form, 2);
    site.hold(u"held.example"_s);
    site.setPage(u"held.example"_s, u"<html><body>该域名未备案</body></html>"_s);
    // Panel 2 is set before the spy starts, so finding the same text afterwards shows that the
    // lookup did not write to it.
    form.s1()->setPanelText(2, u"欢迎使用Korvane系列软件"_s);
    QSignalSpy spy(form.s1(), &StatusBar::panelTextChanged);
    QList<bool> statesDuring;
    QString statusDuring;
    const auto watch = whenReady([&] { return site.waiting() == 1; },
                                 [&] {
                                     statesDuring = controlStates(form);
                                     statusDuring = form.model()->cell(2, Column::zt);
                                     site.release();
                                 });

    form.menuEntry(u"cxym")->trigger();

    QCOMPARE(statesDuring, kHeldByQuery);
    QCOMPARE(statusDuring, u"查询中"_s);
    QCOMPARE(site.asked(), QStringList{u"held.example"_s});
    QCOMPARE(columnTexts(form, Column::bei), (QStringList{QString(), u"未备案"_s, QString()}));
    QCOMPARE(columnTexts(form, Column::zt), (QStringList{QString(), u"查询完毕"_s, QString()}));
    QCOMPARE(controlStates(form), kAllEnabled);
    // The lookup reports nothing of its own and keeps the selection.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(form.s1()->panelText(2), u"欢迎使用Korvane系列软件"_s);
    QCOMPARE(form.ListView1()->selectedPosition(), 2);
}

// The "empty answer" row expects the old bei value set in verdicts() to survive and zt to stay at
// the in-progress text.
void TestSelectedQuery::verdicts_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("bei");
    QTest::addColumn<QString>("zt");

    QTest::newRow("number") << LookupSite::registeredPage(u"粤B2-20090059"_s) << u"粤B2-20090059"_s
                            << u"查询完毕"_s;
    QTest::newRow("deleted") << u"<span style=\"color:#CCCCCC;\">x</span>"_s << u"备案已被删除"_s
                             << u"查询完毕"_s;
    QTest::newRow("no usable marker")
        << u"<html>502 Bad Gateway</html>"_s << u"未知"_s << u"查询错误"_s;
    QTest::newRow("empty answer") << QString() << u"京ICP备旧号"_s << u"查询中"_s;
}

void TestSelectedQuery::verdicts()
{
    QFETCH(QString, page);
    QFETCH(QString, bei);
    QFETCH(QString, zt);

    LookupSite site;
    site.setPage(u"a.example"_s, page);
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    form.model()->appendRows({u"a.example"_s});
    form.model()->setCell(1, Column::bei, u"京ICP备旧号"_s);
    selectRow(form, 1);

    form.menuEntry(u"cxym")->trigger();

    // Row 1 starts with an old bei value, so each expected bei shows whether the page overwrote
    // it.
    QCOMPARE(form.model()->cell(1, Column::bei), bei);
    QCOMPARE(form.model()->cell(1, Column::zt), zt);
    QCOMPARE(controlStates(form), kAllEnabled);
}

QTEST_MAIN(TestSelectedQuery)
#include "tst_selectedquery.moc"
