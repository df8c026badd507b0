/*
 * Checks that right presses, menu keys, popup entries, menu items and the indices handed to
 * Command1 each reach their operation on a Form1, and that other input opens nothing. PopupWatcher
 * hooks the caozuo menu's aboutToShow; once a popup is active it records the entries, geometry and
 * selected row, then closes the menu or clicks one entry. That work is queued through whenReady
 * because the popup runs its own event loop, and the press that opened it only returns once it
 * closes. Lookups go to a local LookupSite, and the forum button goes to a FakeBrowser script. The
 * last test runs QApplication::exec to its end, so it has to stay last.
 */
#include "FakeBrowser.h"
#include "FormHelpers.h"
#include "LookupSite.h"
#include "WhenReady.h"

#include "domains/DomainListModel.h"
#include "window/Form1.h"
#include "window/ListView.h"
#include "window/StatusBar.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kForumUrl = "http://forum.korvane.test/";
// The popup's exact contents in the form handle() records them, with "-" standing for each
// separator.
const QStringList kPopupEntries{u"查询域名"_s, u"-"_s, u"删除域名"_s, u"-"_s, u"清空列表"_s};

// Watches the list's popup menu. Each time a popup opens it records what it shows and which
// row was selected, then closes it again or clicks the entry named `choice`, from inside the
// menu's own event loop (the press that opened it is still waiting for it).
class PopupWatcher
{
public:
    explicit PopupWatcher(Form1 &form, QString choice = {})
        : m_form(form), m_choice(std::move(choice))
    {
        // Using m_context as the connection's context drops the connection when the watcher is
        // destroyed, so no later popup calls into a watcher that is gone.
        QObject::connect(form.menuNamed(u"caozuo"), &QMenu::aboutToShow, &m_context, [this] {
            ++openings;
            // This is read in aboutToShow, before the menu appears, so it shows whether the press
            // had already selected the row.
            selectedAtOpen = m_form.ListView1()->selectedPosition();
            // A new timer replaces the previous one on each opening; it runs handle() once some
            // popup is active.
            m_handle = whenReady([] { return QApplication::activePopupWidget() != nullptr; },
                                 [this] { handle(); });
        });
    }

    int openings = 0;
    int selectedAtOpen = -1;
    bool wasCaozuo = false;
    QRect geometry;
    QStringList entries;

private:
    void handle()
    {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(popup);
        // This checks that the popup which actually became active is the caozuo menu, not merely
        // that caozuo's aboutToShow fired.
        wasCaozuo = popup == m_form.menuNamed(u"caozuo");
        geometry = popup->geometry();
        entries.clear();
        QAction *chosen = nullptr;
        for (QAction *action : popup->actions()) {
            entries.append(action->isSeparator() ? u"-"_s : action->text());
            // Separators never match, and a choice that matches no entry leaves chosen null, so
            // the menu is closed without choosing anything.
            if (!action->isSeparator() && action->text() == m_choice)
                chosen = action;
        }
        // Either branch ends the menu's event loop, which lets the press that opened it return to
        // the test.
        if (chosen)
            QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(chosen).center());
        else
            popup->close();
    }

    Form1 &m_form;
    QString m_choice;
    QObject m_context;
    std::unique_ptr<QTimer> m_handle;
};

void showForm(Form1 &form)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

// The centre of a row in the list's viewport.
QPoint rowCentre(Form1 &form, int position)
{
    // Positions are 1-based and column 1 is used, so position 3 is the centre of model row 2,
    // column 1.
    return form.ListView1()->visualRect(form.model()->index(position - 1, 1)).center();
}

// Press and release land on the same viewport point, so they make up one complete click.
void pressOnList(Form1 &form, Qt::MouseButton button, QPoint pos)
{
    QTest::mousePress(form.ListView1()->viewport(), button, {}, pos);
    QTest::mouseRelease(form.ListView1()->viewport(), button, {}, pos);
}

} // namespace

class TestCommandRouting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void rightPressOpensPopup_data();
    void rightPressOpensPopup();
    void otherButtonsOpenNothing_data();
    void otherButtonsOpenNothing();
    void popupQueriesRowUnderPointer();
    void popupEntriesReachTheirOperations_data();
    void popupEntriesReachTheirOperations();
    void commandOneDispatch_data();
    void commandOneDispatch();
    void keyboardOpensPopup_data();
    void keyboardOpensPopup();
    void descriptionBox();
    void exitAtOnce();
    void exitDuringSelectedQuery();
    // Last: it runs the application's own event loop to its end.
    void programEndsWhenExitedDuringFetch();

private:
    FakeBrowser m_browser;
};

void TestCommandRouting::initTestCase()
{
    // The forum button's browser is a script that notes the address, and the only one found.
    qputenv("PATH", QFile::encodeName(m_browser.path()));
    qunsetenv("BROWSER");
    QVERIFY(m_browser.install());
}

void TestCommandRouting::rightPressOpensPopup_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pressedRow"); // 0: below the rows
    QTest::addColumn<int>("selected");

    // For the row case, selectedAtOpen must be 3: the press selects the row before the menu shows.
    // Below the rows, or with no rows at all, nothing is selected (0), but the menu still opens.
    QTest::newRow("on a row selects it first") << 3 << 3 << 3;
    QTest::newRow("below the rows") << 2 << 0 << 0;
    QTest::newRow("empty list") << 0 << 0 << 0;
}

void TestCommandRouting::rightPressOpensPopup()
{
    QFETCH(int, rows);
    QFETCH(int, pressedRow);
    QFETCH(int, selected);

    Form1 form;
    showForm(form);
    for (int i = 1; i <= rows; ++i)
        form.model()->AppendRow(u"d%1.example"_s.arg(i));
    PopupWatcher watcher(form);
    // A point 20 pixels from the left and 10 above the viewport bottom lies below the few rows
    // used here.
    const QPoint pos = pressedRow > 0 ? rowCentre(form, pressedRow)
                                      : QPoint(20, form.ListView1()->viewport()->height() - 10);

    pressOnList(form, Qt::RightButton, pos);

    QCOMPARE(watcher.openings, 1);
    QVERIFY(watcher.wasCaozuo);
    QCOMPARE(watcher.entries, kPopupEntries);
    QCOMPARE(watcher.selectedAtOpen, selected);
    // At the pointer (a corner of the menu touches it, whichever way the screen edge turns it).
    const QPoint global = form.ListView1()->viewport()->mapToGlobal(pos);
    // The rectangle is grown by one pixel on each side, so a menu corner lying exactly on the
    // pointer, or one pixel beside it, still counts.
    QVERIFY2(watcher.geometry.adjusted(-1, -1, 1, 1).contains(global),
             qPrintable(u"menu at %1,%2 %3x%4, pointer at %5,%6"_s.arg(watcher.geometry.x())
                            .arg(watcher.geometry.y())
                            .arg(watcher.geometry.width())
                            .arg(watcher.geometry.height())
                            .arg(global.x())
                            .arg(global.y())));
    // The watcher closed the menu without choosing, so the row count is unchanged.
    QCOMPARE(form.model()->count(), rows);
}

void TestCommandRouting::otherButtonsOpenNothing_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestCommandRouting::otherButtonsOpenNothing()
{
    QFETCH(Qt::MouseButton, button);

    Form1 form;
    showForm(form);
    form.model()->appendRows({u"a.example"_s, u"b.example"_s});
    PopupWatcher watcher(form);

    // The button is tried both on a row and on the empty area below the rows; neither may open the
    // popup.
    pressOnList(form, button, rowCentre(form, 2));
    pressOnList(form, button, QPoint(20, form.ListView1()->viewport()->height() - 10));

    QCOMPARE(watcher.openings, 0);
}

void TestCommandRouting::popupQueriesRowUnderPointer()
{
    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    showForm(form);
    form.model()->appendRows({u"a.example"_s, u"b.example"_s, u"c.example"_s});
    PopupWatcher watcher(form, u"查询域名"_s);

    // Only row 3, the row under the pointer, is queried. Only its bei and zt cells fill in; rows 1
    // and 2 stay empty.
    pressOnList(form, Qt::RightButton, rowCentre(form, 3));

    QCOMPARE(watcher.openings, 1);
    QCOMPARE(site.asked(), QStringList{u"c.example"_s});
    QCOMPARE(columnTexts(form, Column::bei),
             (QStringList{QString(), QString(), LookupSite::numberFor(u"c.example"_s, 1)}));
    QCOMPARE(columnTexts(form, Column::zt), (QStringList{QString(), QString(), u"查询完毕"_s}));
}

void TestCommandRouting::popupEntriesReachTheirOperations_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("domainsAfter");
    QTest::addColumn<int>("questions");

    // The press is on row 2, so b.example is removed without any question being asked.
    QTest::newRow("删除域名 removes the row under the pointer")
        << u"删除域名"_s << QStringList{u"a.example"_s, u"c.example"_s} << 0;
    QTest::newRow("清空列表 asks, then clears") << u"清空列表"_s << QStringList() << 1;
}

void TestCommandRouting::popupEntriesReachTheirOperations()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, domainsAfter);
    QFETCH(int, questions);

    Form1 form;
    form.prompts().setScripted(true);
    // The Yes answer is only used by 清空列表's confirmation; deletion leaves it unasked.
    form.prompts().queueMessageAnswer(QMessageBox::Yes);
    showForm(form);
    form.model()->appendRows({u"a.example"_s, u"b.example"_s, u"c.example"_s});
    PopupWatcher watcher(form, entry);

    pressOnList(form, Qt::RightButton, rowCentre(form, 2));

    QCOMPARE(watcher.openings, 1);
    QCOMPARE(columnTexts(form, Column::ym), domainsAfter);
    QCOMPARE(int(form.prompts().asked().size()), questions);
}

void TestCommandRouting::commandOneDispatch_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("asked"); // the kind of question the command asks first; -1: none
    QTest::addColumn<bool>("opensForum");

    QTest::newRow("0: single add asks for a domain") << 0 << int(Prompts::Asked::Input) << false;
    QTest::newRow("2: import asks for a file") << 2 << int(Prompts::Asked::OpenFile) << false;
    QTest::newRow("3: export asks where to save") << 3 << int(Prompts::Asked::SaveFile) << false;
    QTest::newRow("4: the forum opens in the browser") << 4 << -1 << true;
    // Indices 1, 5 and -1 have no button, so Command1_Click is called directly. It must ask
    // nothing, leave the status bar alone and open no browser.
    QTest::newRow("1: no such button") << 1 << -1 << false;
    QTest::newRow("5: no such button") << 5 << -1 << false;
    QTest::newRow("-1: no such button") << -1 << -1 << false;
}

void TestCommandRouting::commandOneDispatch()
{
    QFETCH(int, index);
    QFETCH(int, asked);
    QFETCH(bool, opensForum);

    // The browser is reinstalled for every row, so an address opened in an earlier row does not
    // show up in this row's opened().
    QVERIFY(m_browser.install());
    Form1 form(forumAt(QString::fromLatin1(kForumUrl)));
    unlockCommands(form);
    form.prompts().setScripted(true);
    // Every question is answered with a cancel, so each command stops after its first one.
    form.prompts().queueInput(std::nullopt);
    form.prompts().queueFile(std::nullopt);
    form.model()->appendRows({u"a.example"_s});
    QSignalSpy spy(form.s1(), &StatusBar::panelTextChanged);

    if (QPushButton *button = form.Command1(index))
        button->click();
    else
        form.Command1_Click(index);

    if (asked < 0) {
        QVERIFY(form.prompts().asked().empty());
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(form.prompts().asked().size(), size_t(1));
        QCOMPARE(int(form.prompts().asked().front().kind), asked);
    }
    if (opensForum)
        QTRY_COMPARE(m_browser.opened(), QString::fromLatin1(kForumUrl) + u'\n');
    else
        QCOMPARE(m_browser.opened(), QString());
    // No command in this table may change the list or start closing the form.
    QCOMPARE(columnTexts(form, Column::ym), QStringList{u"a.example"_s});
    QVERIFY(!form.isClosing());
}

void TestCommandRouting::keyboardOpensPopup_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // The current row is set without selecting it, as tabbing into the list leaves it.
    QTest::addColumn<int>("currentRow"); // 0: none
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("selected");

    const Qt::KeyboardModifiers none;
    QTest::newRow("menu key on a row") << 3 << int(Qt::Key_Menu) << none << 2 << true << 2;
    QTest::newRow("Shift+F10 on a row")
        << 3 << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 2 << true << 2;
    // On an empty list, the menu key still opens the popup, with no row selected.
    QTest::newRow("menu key on an empty list") << 0 << int(Qt::Key_Menu) << none << 0 << true << 0;
    // F10 without Shift, and the menu key with Ctrl, must open nothing.
    QTest::newRow("F10 alone") << 3 << int(Qt::Key_F10) << none << 2 << false << 0;
    QTest::newRow("Ctrl+menu key")
        << 3 << int(Qt::Key_Menu) << Qt::KeyboardModifiers(Qt::ControlModifier) << 2 << false << 0;
}

void TestCommandRouting::keyboardOpensPopup()
{
    QFETCH(int, rows);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, currentRow);
    QFETCH(bool, opens);
    QFETCH(int, selected);

    Form1 form;
    showForm(form);
    for (int i = 1; i <= rows; ++i)
        form.model()->AppendRow(u"d%1.example"_s.arg(i));
    form.ListView1()->setFocus();
    if (currentRow > 0) {
        // NoUpdate moves the current index without selecting it, so any selection at open comes
        // from the key press.
        form.ListView1()->selectionModel()->setCurrentIndex(form.model()->index(currentRow - 1, 1),
                                                            QItemSelectionModel::NoUpdate);
    }
    PopupWatcher watcher(form);

    QTest::keyClick(form.ListView1(), Qt::Key(key), modifiers);

    QCOMPARE(watcher.openings, opens ? 1 : 0);
    if (!opens)
        return;
    QCOMPARE(watcher.entries, kPopupEntries);
    QCOMPARE(watcher.selectedAtOpen, selected);
    // Beside the row, or at the top of the list without one.
    QWidget *viewport = form.ListView1()->viewport();
    // The anchor is the selected row's first-column rectangle, or a 1×1 rectangle at the
    // viewport's top-left when no row is selected.
    const QRect anchor = selected > 0
                             ? form.ListView1()->visualRect(form.model()->index(selected - 1, 0))
                             : QRect(0, 0, 1, 1);
    const QRect anchorOnScreen(viewport->mapToGlobal(anchor.topLeft()), anchor.size());
    // The check uses intersects, not contains, because the menu is placed beside the row rather
    // than over a single point.
    QVERIFY(watcher.geometry.adjusted(-1, -1, 1, 1).intersects(anchorOnScreen));
}

void TestCommandRouting::descriptionBox()
{
    Form1 form;
    form.prompts().setScripted(true);
    form.prompts().queueMessageAnswer(QMessageBox::Ok);
    QSignalSpy spy(form.s1(), &StatusBar::panelTextChanged);

    // The sm entry shows one Information box with the fixed text and title, and the status bar
    // must not change.
    form.menuEntry(u"sm")->trigger();

    QCOMPARE(form.prompts().asked().size(), size_t(1));
    const Prompts::Asked &box = form.prompts().asked().front();
    QCOMPARE(box.kind, Prompts::Asked::Message);
    QCOMPARE(box.text, u"本工具可帮助您快捷查询域名备案情况，域名大佬的绝佳助手！"_s);
    QCOMPARE(box.title, u"Korvane软件"_s);
    QCOMPARE(box.style, int(Prompts::Information));
    QCOMPARE(spy.count(), 0);
}

void TestCommandRouting::exitAtOnce()
{
    Form1 form;
    // Any question would be a test fault: exit asks none.
    form.prompts().setScripted(true);
    showForm(form);
    form.model()->appendRows({u"a.example"_s, u"b.example"_s});

    // Even with rows in the list, endd hides the form and marks it closing straight away, without
    // asking anything.
    form.menuEntry(u"endd")->trigger();

    QVERIFY(!form.isVisible());
    QVERIFY(form.isClosing());
    QVERIFY(form.prompts().asked().empty());
}

void TestCommandRouting::exitDuringSelectedQuery()
{
    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    showForm(form);
    form.model()->appendRows({u"a.example"_s, u"held.example"_s});
    site.hold(u"held.example"_s);
    PopupWatcher watcher(form, u"查询域名"_s);
    // Exit is triggered while the held lookup is still waiting. That happens inside the query
    // chosen from the popup, and so inside the popup press.
    const auto exit =
        whenReady([&] { return site.waiting() == 1; }, [&] { form.menuEntry(u"endd")->trigger(); });

    pressOnList(form, Qt::RightButton, rowCentre(form, 2));

    QVERIFY(!form.isVisible());
    QCOMPARE(site.waiting(), 1);
    // Afterward, only the last of the six controls reported is enabled, and row 2 is left showing
    // 查询中.
    QCOMPARE(controlStates(form), (QList<bool>{false, false, false, false, false, true}));
    QCOMPARE(columnTexts(form, Column::zt), (QStringList{QString(), u"查询中"_s}));
}

void TestCommandRouting::programEndsWhenExitedDuringFetch()
{
    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    unlockCommands(form);
    showForm(form);
    form.model()->appendRows({u"held.example"_s, u"b.example"_s});
    site.hold(u"held.example"_s);
    // The click is queued with a zero delay, so the query starts inside QApplication::exec below,
    // not before the loop runs.
    QTimer::singleShot(0, &form, [&] { form.Command2()->click(); });
    // Exit fires once held.example is waiting. The form must then let exec return 0 even though
    // that fetch never finishes.
    const auto exit =
        whenReady([&] { return site.waiting() == 1; }, [&] { form.menuEntry(u"endd")->trigger(); });

    // Returns once the last window is gone and the run has unwound.
    QCOMPARE(QApplication::exec(), 0);

    // Only the held domain was asked. Its row still reads 查询中, and the button still offers 停止查询,
    // because the run ended mid-query.
    QCOMPARE(site.asked(), QStringList{u"held.example"_s});
    QCOMPARE(form.model()->cell(1, Column::zt), u"查询中"_s);
    QCOMPARE(form.Command2()->text(), u"停止查询"_s);
}

QTEST_MAIN(TestCommandRouting)
#include "tst_commandrouting.moc"
