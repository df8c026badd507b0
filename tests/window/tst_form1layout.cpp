/*
 * Checks Form1's fixed look: the title and client size, each control's position, caption and
 * enabled state, the list's columns and font, the status bar panels, both menus, the Tab order and
 * the two file dialogs. Each test builds its own Form1. Tests that need real visibility or focus
 * show the form and wait until it is exposed before checking.
 */
#include "domains/DomainListModel.h"
#include "window/Form1.h"
#include "window/ListView.h"
#include "window/StatusBar.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class TestForm1Layout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void window();
    void controls_data();
    void controls();
    void noDefaultButtons();
    void listColumns();
    void listFontShowsChinese();
    void statusPanels();
    void menuBarShowsProgramMenuOnly();
    void popupMenuEntries();
    void tabOrder();
    void commonDialogs();
};

void TestForm1Layout::window()
{
    Form1 form;
    QCOMPARE(form.windowTitle(), u"Korvane域名备案批量查询器"_s);
    // The 851 by 597 size belongs to the central widget, not the window. The menu bar sits above
    // it, which is why the outer height check below adds the menu bar's height.
    QCOMPARE(form.centralWidget()->size(), QSize(851, 597));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Fixed size: the window cannot be made larger or smaller than it is.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.height(), 597 + form.menuBar()->height());
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Only the close button hint may be set, matching the equal minimum and maximum sizes checked
    // above.
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
}

void TestForm1Layout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");

    // Geometries are in central-widget coordinates. The four working buttons sit on an 88-pixel
    // pitch (8, 96, 184, 272) and start disabled. The forum button's right side, 760+81 = 841,
    // lines up with the list's 8+833.
    QTest::newRow("ListView1") << u"ListView1"_s << QString() << QRect(8, 8, 833, 481) << true;
    // Controls that belong to an index set are found by object names with the index after an
    // underscore, while the row names write them as Command1(0).
    QTest::newRow("Command1(0)") << u"Command1_0"_s << u"单个添加"_s << QRect(8, 496, 81, 41)
                                 << false;
    QTest::newRow("Command1(2)") << u"Command1_2"_s << u"批量导入"_s << QRect(96, 496, 81, 41)
                                 << false;
    QTest::newRow("Command2") << u"Command2"_s << u"批量查询"_s << QRect(184, 496, 81, 41) << false;
    QTest::newRow("Command1(3)") << u"Command1_3"_s << u"导出数据"_s << QRect(272, 496, 81, 41)
                                 << false;
    QTest::newRow("Command1(4)") << u"Command1_4"_s << u"官方论坛"_s << QRect(760, 496, 81, 41)
                                 << true;
    // The status bar spans the full width and ends at 561+36 = 597, the bottom of the client area.
    QTest::newRow("s1") << u"s1"_s << QString() << QRect(0, 561, 851, 36) << true;
}

void TestForm1Layout::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);

    Form1 form;
    // findChild searches every descendant of the central widget, not just its direct children.
    auto *widget = form.centralWidget()->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(widget->isEnabled(), enabled);
    // Only buttons have a caption to compare. The empty caption given in the list and status bar
    // rows is never checked.
    if (auto *button = qobject_cast<QPushButton *>(widget))
        QCOMPARE(button->text(), caption);
}

void TestForm1Layout::noDefaultButtons()
{
    Form1 form;
    // Indexes 1 and 5 have no button, and Command1 must return null for them; the set holds only
    // 0, 2, 3 and 4.
    QVERIFY(!form.Command1(1));
    QVERIFY(!form.Command1(5));
    const auto buttons = form.centralWidget()->findChildren<QPushButton *>();
    // Five push buttons in all: the four Command1 buttons and Command2.
    QCOMPARE(buttons.size(), 5);
    for (QPushButton *button : buttons) {
        QVERIFY(!button->isDefault());
        // Neither default flag may be set, so Enter never presses a button just because it is
        // default or has focus.
        QVERIFY(!button->autoDefault());
        QVERIFY(button->toolTip().isEmpty());
        QVERIFY(button->icon().isNull());
    }
    QCOMPARE(form.Command1(4)->text(), u"官方论坛"_s);
}

void TestForm1Layout::listColumns()
{
    Form1 form;
    form.show();
    // The form is shown and exposed first, because the header's isVisible is only true once its
    // window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QHeaderView *header = form.ListView1()->header();
    QVERIFY(header->isVisible());
    QCOMPARE(header->count(), 4);
    const QStringList texts = {u"编号"_s, u"域名"_s, u"备案号"_s, u"查询状态"_s};
    const QList<int> widths = {53, 200, 267, 96};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(form.model()->headerData(i, Qt::Horizontal).toString(), texts.at(i));
        QCOMPARE(header->sectionSize(i), widths.at(i));
    }
    // The columns end well before the list's right edge; the rest stays empty.
    QCOMPARE(header->length(), 616);
    QVERIFY(!header->stretchLastSection());
    // The list starts with no rows; the header captions above come from the model, not the view.
    QCOMPARE(form.model()->count(), 0);
    // One row height for every row, and no row headers.
    QVERIFY(!form.ListView1()->verticalHeader()->isVisible());
    QCOMPARE(form.ListView1()->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // Tab must leave the list rather than move inside it, which the Tab order test relies on.
    QVERIFY(!form.ListView1()->tabKeyNavigation());
}

void TestForm1Layout::listFontShowsChinese()
{
    Form1 form;
    const QFont font = form.ListView1()->font();
    QCOMPARE(font.pointSizeF(), 9.75);
    QVERIFY(!font.bold() && !font.italic() && !font.underline() && !font.strikeOut());
    // Whatever family was picked, it has glyphs for the headers.
    const QFontMetrics metrics(font);
    // Every character of the four header captions must be in the chosen font. On failure, the
    // message names the family that was actually matched.
    for (QChar c : u"编号域名备案查询状态"_s)
        QVERIFY2(metrics.inFont(c), qPrintable(QFontInfo(font).family()));
}

void TestForm1Layout::statusPanels()
{
    Form1 form;
    StatusBar *bar = form.s1();
    QCOMPARE(bar->panelCount(), 4);
    // Panel 3 is empty. Panel 2 is the message line and starts with the update-check text.
    const QStringList texts = {u"运行提示："_s, u"正在检测是否有最新版本.."_s, QString(),
                               u"Korvane出品"_s};
    const QList<int> widths = {96, 558, 96, 96};
    // Panels are numbered 1 to 4. The widths add up to 846, a little less than the 851-pixel bar.
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(bar->panelText(i), texts.at(i - 1));
        QCOMPARE(bar->panel(i)->width(), widths.at(i - 1));
    }
    // panel() returns null outside 1..4, on both sides of the range.
    QVERIFY(!bar->panel(0));
    QVERIFY(!bar->panel(5));
    QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
}

void TestForm1Layout::menuBarShowsProgramMenuOnly()
{
    Form1 form;
    const auto barEntries = form.menuBar()->actions();
    QCOMPARE(barEntries.size(), 1);
    QCOMPARE(barEntries.at(0)->text(), u"程序菜单"_s);
    // menuNamed looks a menu up by object name; "menu" is the one shown in the bar.
    const auto entries = form.menuNamed(u"menu")->actions();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0)->text(), u"软件说明"_s);
    QVERIFY(entries.at(1)->isSeparator());
    QCOMPARE(entries.at(2)->text(), u"退出软件"_s);
    // The separator is included in these checks, so it must also be enabled and have no shortcut.
    for (QAction *entry : entries) {
        QVERIFY(entry->isEnabled());
        QVERIFY(entry->shortcut().isEmpty());
        QVERIFY(!entry->isCheckable());
    }
}

void TestForm1Layout::popupMenuEntries()
{
    Form1 form;
    QMenu *caozuo = form.menuNamed(u"caozuo");
    QVERIFY(caozuo);
    QCOMPARE(caozuo->title(), u"操作"_s);
    // caozuo belongs to the form but has no entry in the menu bar, so it can only appear as a
    // popup.
    QVERIFY(!form.menuBar()->actions().contains(caozuo->menuAction()));
    const auto entries = caozuo->actions();
    QCOMPARE(entries.size(), 5);
    // The first and last entries are compared as the same objects that menuEntry finds by name,
    // not just by matching text.
    QCOMPARE(entries.at(0), form.menuEntry(u"cxym"));
    QCOMPARE(entries.at(0)->text(), u"查询域名"_s);
    QVERIFY(entries.at(1)->isSeparator());
    QCOMPARE(entries.at(2)->text(), u"删除域名"_s);
    QVERIFY(entries.at(3)->isSeparator());
    QCOMPARE(entries.at(4)->text(), u"清空列表"_s);
    QCOMPARE(entries.at(4), form.menuEntry(u"clear"));
}

void TestForm1Layout::tabOrder()
{
    Form1 form;
    // Enable the working buttons, as the update check does, to see the whole order.
    for (int index : {0, 2, 3})
        form.Command1(index)->setEnabled(true);
    form.Command2()->setEnabled(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Focus moves only inside the active window, so the form is activated first. QTRY_COMPARE then
    // waits for focus to reach the list before any Tab is sent.
    QApplication::setActiveWindow(&form);
    form.ListView1()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form.ListView1());

    // Tab runs through the Command1 buttons left to right, then Command2 even though it sits
    // between them on screen, and finally wraps back to the list.
    const QList<QWidget *> expected = {form.Command1(0), form.Command1(2), form.Command1(3),
                                       form.Command1(4), form.Command2(),  form.ListView1()};
    for (QWidget *next : expected) {
        // Each Tab goes to whatever has focus at that moment, so each step starts where the
        // previous one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestForm1Layout::commonDialogs()
{
    Form1 form;
    QVERIFY(form.CommonDialog1());
    QVERIFY(form.CommonDialog2());
    // Two separate dialog objects, both hidden until a command opens them.
    QVERIFY(form.CommonDialog1() != form.CommonDialog2());
    QVERIFY(!form.CommonDialog1()->isVisible());
    QVERIFY(!form.CommonDialog2()->isVisible());
}

QTEST_MAIN(TestForm1Layout)
#include "tst_form1layout.moc"
