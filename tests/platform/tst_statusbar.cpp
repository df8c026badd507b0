#include "platform/StatusBar.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStatusBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstChangeShowsAtOnce();
    void rapidChangesEndShowingTheLatest();
    void panelsOutsideTheBarAreIgnored();

private:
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

    for (int row = 1; row <= 1000; ++row)
        bar.setPanelText(2, u"共有1000个域名，正在查询第%1个.."_s.arg(row));
    bar.setPanelText(1, u"另一格"_s);

    // Every change is reported and readable at once; the labels held the later ones back.
    QCOMPARE(spy.size(), 1001);
    QCOMPARE(spy.at(999).at(1).toString(), u"共有1000个域名，正在查询第1000个.."_s);
    QCOMPARE(bar.panelText(2), u"共有1000个域名，正在查询第1000个.."_s);
    QCOMPARE(bar.panelText(1), u"另一格"_s);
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

    bar.setPanelText(0, u"零"_s);
    bar.setPanelText(3, u"三"_s);

    QCOMPARE(spy.size(), 0);
    QCOMPARE(bar.panelText(0), QString());
    QCOMPARE(bar.panelText(3), QString());
    QCOMPARE(bar.panelText(1), u"就绪"_s);
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
