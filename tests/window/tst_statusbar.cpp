/*
 * Tests the StatusBar's 1-based panels. setPanelText updates panelText and emits panelTextChanged
 * at once, while the QLabel on screen may show later texts only after the event loop runs. Numbers
 * outside the added panels are ignored. Assistive tools see the bar with the status bar role and
 * one static-text child per panel. A label whose text does not fit shows that text as a tooltip.
 */
#include "window/StatusBar.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;

class TestStatusBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstChangeShowsAtOnce();
    void rapidChangesEndShowingTheLatest();
    void panelsOutsideTheBarAreIgnored();
    void seenAsStatusBarWithItsPanels();
    void cutOffTextAsToolTip_data();
    void cutOffTextAsToolTip();

private:
    // Two panels, so the valid numbers are 1 and 2. Panel 1 starts as 就绪 and panel 2 starts empty
    // at width 200.
    static void addPanels(StatusBar &bar)
    {
        bar.addPanel({u"就绪"_s, 120});
        bar.addPanel({QString(), 200});
    }
};

void TestStatusBar::firstChangeShowsAtOnce()
{
    StatusBar bar;
    addPanels(bar);
    bar.show();

    bar.setPanelText(2, u"开始查询,当前共有3个域名需查询.."_s);

    QCOMPARE(bar.panel(2)->text(), u"开始查询,当前共有3个域名需查询.."_s);
    QCOMPARE(bar.panel(1)->text(), u"就绪"_s);
}

void TestStatusBar::rapidChangesEndShowingTheLatest()
{
    StatusBar bar;
    addPanels(bar);
    bar.show();
    QSignalSpy spy(&bar, &StatusBar::panelTextChanged);

    // 1000 changes to panel 2 plus one change to panel 1 give the 1001 signals counted below.
    // Signal index 999 is the thousandth, which is the last change to panel 2.
    for (int row = 1; row <= 1000; ++row)
        bar.setPanelText(2, u"共有1000个域名，正在查询第%1个.."_s.arg(row));
    bar.setPanelText(1, u"另一格"_s);

    // Every change is reported and readable at once; the labels held the later ones back.
    QCOMPARE(spy.size(), 1001);
    QCOMPARE(spy.at(999).at(1).toString(), u"共有1000个域名，正在查询第1000个.."_s);
    QCOMPARE(bar.panelText(2), u"共有1000个域名，正在查询第1000个.."_s);
    QCOMPARE(bar.panelText(1), u"另一格"_s);
    // Right after the loop the label still shows the first change, which was displayed at once;
    // QTRY_COMPARE then runs the event loop until the label catches up.
    QCOMPARE(bar.panel(2)->text(), u"共有1000个域名，正在查询第1个.."_s);

    // Without further changes the labels catch up and stay.
    QTRY_COMPARE(bar.panel(2)->text(), u"共有1000个域名，正在查询第1000个.."_s);
    QCOMPARE(bar.panel(1)->text(), u"另一格"_s);
}

void TestStatusBar::panelsOutsideTheBarAreIgnored()
{
    StatusBar bar;
    addPanels(bar);
    QSignalSpy spy(&bar, &StatusBar::panelTextChanged);

    // 0 and 3 lie outside the two panels: no signal is emitted, both read back empty, and panel 1
    // keeps its text.
    bar.setPanelText(0, u"零"_s);
    bar.setPanelText(3, u"三"_s);

    QCOMPARE(spy.size(), 0);
    QCOMPARE(bar.panelText(0), QString());
    QCOMPARE(bar.panelText(3), QString());
    QCOMPARE(bar.panelText(1), u"就绪"_s);
}

void TestStatusBar::seenAsStatusBarWithItsPanels()
{
    // The role a Qt status bar shows to assistive tools.
    QStatusBar qtBar;
    // A plain QStatusBar gives the reference role that the StatusBar is expected to match.
    QAccessibleInterface *reference = QAccessible::queryAccessibleInterface(&qtBar);
    QVERIFY(reference);
    QCOMPARE(reference->role(), QAccessible::StatusBar);

    QWidget window;
    auto *bar = new StatusBar(&window);
    const QStringList texts{u"运行提示："_s, u"正在检测是否有最新版本.."_s, u"V1.1.0"_s,
                            u"Korvane出品"_s};
    for (const QString &text : texts)
        bar->addPanel({text, 100});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(seen);
    QCOMPARE(seen->role(), QAccessible::StatusBar);
    QCOMPARE(seen->object(), bar);
    QCOMPARE(seen->parent()->object(), &window);
    QCOMPARE(seen->childCount(), 4);
    // Accessible children are 0-based while panels are 1-based, so child i is panel(i + 1).
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface *panel = seen->child(i);
        QVERIFY(panel);
        QCOMPARE(panel->object(), bar->panel(i + 1));
        QCOMPARE(panel->role(), QAccessible::StaticText);
        QCOMPARE(panel->text(QAccessible::Name), texts.at(i));
        QCOMPARE(panel->parent()->object(), bar);
        QCOMPARE(seen->indexOfChild(panel), i);
    }

    // A new message reaches the tools through the panel.
    bar->setPanelText(2, u"查询完毕.."_s);
    // QTRY because the label, which carries the accessible name, may update after the event loop
    // runs.
    QTRY_COMPARE(seen->child(1)->text(QAccessible::Name), u"查询完毕.."_s);
}

void TestStatusBar::cutOffTextAsToolTip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tip");
    QTest::newRow("fits") << u"查询完毕.."_s << false;
    QTest::newRow("cut off") << u"未设置备案查询网站，请用选项 --lookup-host、环境变量 "
                                u"BEIAN_LOOKUP_HOST 或构建时的 -DBEIAN_DEFAULT_LOOKUP_HOST 指定.."_s
                             << true;
}

void TestStatusBar::cutOffTextAsToolTip()
{
    QFETCH(QString, text);
    QFETCH(bool, tip);

    // Any tooltip left from an earlier row is hidden first, so isVisible afterwards reflects only
    // this event.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    StatusBar bar;
    addPanels(bar);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setPanelText(2, text);
    QLabel *panel = bar.panel(2);
    QTRY_COMPARE(panel->text(), text);

    const QPoint pos = panel->rect().center();
    // A synthetic tooltip request at the label's centre, as hovering would send. The long text
    // does not fit the panel's 200-pixel width.
    QHelpEvent event(QEvent::ToolTip, pos, panel->mapToGlobal(pos));
    QApplication::sendEvent(panel, &event);

    QCOMPARE(QToolTip::isVisible(), tip);
    if (tip)
        QCOMPARE(QToolTip::text(), text);
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
