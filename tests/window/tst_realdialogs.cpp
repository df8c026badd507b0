// The window's real dialogs, driven as a user drives them: keys and clicks delivered through
// the window system to whichever window and popup has them, no scripted answers.
#include "FormHelpers.h"
#include "LookupSite.h"
#include "TestFiles.h"
#include "WhenReady.h"

#include "domains/DomainListModel.h"
#include "window/Form1.h"
#include "window/StatusBar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

enum class Way { Enter, AcceptButton, DoubleClick, Escape, CloseBox, RejectButton };

// A click as the window system delivers it: to the top-level window at the widget's place.
void clickThroughWindow(QWidget *widget, QPoint pos = {})
{
    QWidget *top = widget->window();
    const QPoint at = widget->mapTo(top, pos.isNull() ? widget->rect().center() : pos);
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, at);
}

void keyThroughWindow(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

void typeThroughWindow(QWidget *window, const QString &text)
{
    for (QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

// What the window manager does when a dialog closes: the window under it becomes active again.
// The offscreen platform has no window manager.
void backToWindow(QWidget &window)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// A window as these tests want it: its four working buttons usable, one row in its list, and
// shown (the caller waits until it is active).
void showWithOneRow(Form1 &form)
{
    unlockCommands(form);
    form.model()->AppendRow(u"a.example"_s);
    form.show();
}

// Whether the dialog is up and has the keyboard: the moment a user starts on it.
std::function<bool()> activeDialog(QWidget *dialog)
{
    return [dialog] {
        return dialog->isVisible() && QApplication::activeWindow() == dialog;
    };
}

// Whether a modal box of the type is up and has the keyboard; keeps it in `box` for the test.
template<class Box> std::function<bool()> activeModalBox(QPointer<Box> &box)
{
    return [&box] {
        box = qobject_cast<Box *>(QApplication::activeModalWidget());
        return box && QApplication::activeWindow() == box;
    };
}

// Closes the box the given way, with its own accept and reject buttons given. A box still open
// after the wait is rejected, so that the test goes on and fails on what it checks.
void closeBox(QDialog *dialog, Way way, QAbstractButton *accept, QAbstractButton *reject)
{
    const QPointer<QDialog> box = dialog; // the box may delete itself as it closes
    switch (way) {
    case Way::Enter:
        keyThroughWindow(box, Qt::Key_Return);
        break;
    case Way::AcceptButton:
        clickThroughWindow(accept);
        break;
    case Way::RejectButton:
        clickThroughWindow(reject);
        break;
    case Way::Escape:
        keyThroughWindow(box, Qt::Key_Escape);
        break;
    default:
        box->windowHandle()->close();
        break;
    }
    if (!QTest::qWaitFor([&] { return !box || !box->isVisible(); }) && box)
        box->reject();
}

QLineEdit *fileNameField(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
}

// Replaces the file-name field's text by typing, and leaves the completion list open under it.
// The folder's entries reach the completer from a background thread, so when the list has not
// come up yet the last letter is typed again, as a user would.
bool typeWithCompletionShown(QFileDialog *dialog, const QString &text)
{
    QAbstractItemView *list = fileNameField(dialog)->completer()->popup();
    keyThroughWindow(dialog, Qt::Key_A, Qt::ControlModifier);
    typeThroughWindow(dialog, text);
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (QTest::qWaitFor([list] { return list->isVisible(); }, 250))
            break;
        keyThroughWindow(dialog, Qt::Key_Backspace);
        typeThroughWindow(dialog, text.right(1));
    }
    return list->isVisible() && fileNameField(dialog)->text() == text;
}

// The dialog's file list, in whichever of its two views it shows.
QAbstractItemView *fileView(QFileDialog *dialog)
{
    return dialog->findChild<QAbstractItemView *>(
        dialog->viewMode() == QFileDialog::Detail ? u"treeView"_s : u"listView"_s);
}

// The file's entry in the dialog's file list, once the list shows it.
QModelIndex listedFile(QFileDialog *dialog, const QString &name)
{
    QAbstractItemView *view = fileView(dialog);
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

// The names the dialog's file list shows, in its order.
QStringList listedNames(QFileDialog *dialog)
{
    QAbstractItemView *view = fileView(dialog);
    const QModelIndex root = view->rootIndex();
    QStringList names;
    for (int row = 0; row < view->model()->rowCount(root); ++row) {
        const QModelIndex index = view->model()->index(row, 0, root);
        if (index.flags() & Qt::ItemIsEnabled)
            names.append(index.data().toString());
    }
    return names;
}

// Opens the folder: its path typed into the file-name field, then Enter.
bool openFolder(QFileDialog *dialog, const QString &folder, const QString &someFile)
{
    if (!typeWithCompletionShown(dialog, folder + u'/'))
        return false;
    keyThroughWindow(dialog, Qt::Key_Return);
    return QTest::qWaitFor([&] { return listedFile(dialog, someFile).isValid(); });
}

// Closes the dialog the given way, starting from a path typed with the completion list open.
// Returns what went wrong, or nothing.
QString closeDialog(QFileDialog *dialog, const QString &path, Way way)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    if (way == Way::DoubleClick) {
        // The folder opened, and the first letters of the name typed: the double-click on the
        // file comes while the completion list shows.
        if (!openFolder(dialog, folder, name))
            return u"the folder did not open"_s;
        if (!typeWithCompletionShown(dialog, name.left(3)))
            return u"no completion list for the first letters"_s;
        QAbstractItemView *view = fileView(dialog);
        const QPoint at = view->visualRect(listedFile(dialog, name)).center();
        QWidget *top = dialog->window();
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {},
                           view->viewport()->mapTo(top, at));
        return {};
    }

    if (!typeWithCompletionShown(dialog, path))
        return u"no completion list for the file"_s;
    switch (way) {
    case Way::Enter:
        keyThroughWindow(dialog, Qt::Key_Return);
        break;
    case Way::AcceptButton: {
        auto *buttons = dialog->findChild<QDialogButtonBox *>(u"buttonBox"_s);
        clickThroughWindow(buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                               ? QDialogButtonBox::Save
                                               : QDialogButtonBox::Open));
        break;
    }
    case Way::Escape:
        // The first Escape closes the completion list, the second the dialog.
        keyThroughWindow(dialog, Qt::Key_Escape);
        if (dialog->isVisible())
            keyThroughWindow(dialog, Qt::Key_Escape);
        break;
    case Way::CloseBox:
        dialog->windowHandle()->close();
        break;
    case Way::DoubleClick:
    case Way::RejectButton:
        break;
    }
    return {};
}

} // namespace

class TestRealDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileDialogLeavesNextInputToWindow_data();
    void fileDialogLeavesNextInputToWindow();
    void fileChoicesListFiles_data();
    void fileChoicesListFiles();
    void importListsAsWritten_data();
    void importListsAsWritten();
    void fileDialogOffersLastFileAgain_data();
    void fileDialogOffersLastFileAgain();
    void inputBoxLeavesNextInputToWindow_data();
    void inputBoxLeavesNextInputToWindow();
    void messageBoxLeavesNextInputToWindow_data();
    void messageBoxLeavesNextInputToWindow();
};

void TestRealDialogs::fileDialogLeavesNextInputToWindow_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("chosen");
    for (bool saving : {false, true}) {
        const char *dialog = saving ? "save" : "open";
        QTest::addRow("%s, Enter with the completion list", dialog) << saving << Way::Enter << true;
        QTest::addRow("%s, its own button", dialog) << saving << Way::AcceptButton << true;
        QTest::addRow("%s, double-click on the file with the completion list", dialog)
            << saving << Way::DoubleClick << true;
        QTest::addRow("%s, Escape", dialog) << saving << Way::Escape << false;
        QTest::addRow("%s, close box", dialog) << saving << Way::CloseBox << false;
    }
}

void TestRealDialogs::fileDialogLeavesNextInputToWindow()
{
    QFETCH(bool, saving);
    QFETCH(Way, way);
    QFETCH(bool, chosen);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(saving ? u"results.txt"_s : u"domains.txt"_s);
    const QByteArray before = saving ? "old line\r\n" : "b.example\r\nc.example\r\n";
    QVERIFY(writeFile(path, before));

    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    showWithOneRow(form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QFileDialog *dialog = saving ? form.CommonDialog2() : form.CommonDialog1();
    QString problem = u"the dialog never came up"_s;
    const auto drive = whenReady(activeDialog(dialog), [&] {
        problem = closeDialog(dialog, path, way);
        if (problem.isEmpty() && !QTest::qWaitFor([&] { return !dialog->isVisible(); }))
            problem = u"the dialog is still open"_s;
        if (dialog->isVisible())
            dialog->reject();
    });
    QPushButton *opener = form.Command1(saving ? 3 : 2);
    clickThroughWindow(opener);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    backToWindow(form);

    const QStringList rows = columnTexts(form, Column::ym);
    if (saving) {
        QCOMPARE(fileContents(path) != before, chosen);
    } else {
        QCOMPARE(rows, chosen ? (QStringList{u"a.example"_s, u"b.example"_s, u"c.example"_s})
                              : QStringList{u"a.example"_s});
    }

    // The next click reaches the batch button: the run asks for every row.
    clickThroughWindow(form.Command2());
    QCOMPARE(site.asked(), rows);
    QCOMPARE(form.s1()->panelText(2), u"查询完毕.."_s);

    // And the next key reaches the window: Tab moves the focus on from the batch button.
    QCOMPARE(QApplication::focusWidget(), form.Command2());
    keyThroughWindow(&form, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != form.Command2());
    QCOMPARE(QApplication::focusWidget()->window(), &form);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestRealDialogs::importListsAsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("LF line ends")
        << QByteArray("b.example\nc.example\n") << QStringList{u"b.example"_s, u"c.example"_s};
    QTest::newRow("UTF-8 with Chinese names")
        << u"中文域名.cn\n例子.中国\n"_s.toUtf8() << QStringList{u"中文域名.cn"_s, u"例子.中国"_s};
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xef\xbb\xbfreg-1.example\r\n") << QStringList{u"reg-1.example"_s};
}

void TestRealDialogs::importListsAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"domains.txt"_s);
    QVERIFY(writeFile(path, bytes));
    Form1 form;
    showWithOneRow(form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // The import button, and its real dialog answered with the file's name and Enter.
    QFileDialog *dialog = form.CommonDialog1();
    QString problem = u"the dialog never came up"_s;
    const auto drive = whenReady(activeDialog(dialog), [&] {
        problem = closeDialog(dialog, path, Way::Enter);
        if (dialog->isVisible())
            dialog->reject();
    });
    clickThroughWindow(form.Command1(2));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    backToWindow(form);

    QCOMPARE(columnTexts(form, Column::ym), QStringList{u"a.example"_s} + rows);
    // The count is of the whole list, as the import says it.
    QCOMPARE(form.s1()->panelText(2), u"导入完毕，共导入%1个域名。"_s.arg(rows.size() + 1));
}

void TestRealDialogs::fileChoicesListFiles_data()
{
    QTest::addColumn<bool>("saving");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("listed");
    const QStringList textFiles{u"a.txt"_s};
    const QStringList allFiles{u"a.txt"_s, u"b.log"_s, u"result"_s};
    QTest::newRow("open, 文本文件(*.txt)") << false << 0 << textFiles;
    QTest::newRow("open, 所有文件(*.*)") << false << 1 << allFiles;
    QTest::newRow("save, 文本文件(*.txt)") << true << 0 << textFiles;
    QTest::newRow("save, 所有文件(*.*)") << true << 1 << allFiles;
}

void TestRealDialogs::fileChoicesListFiles()
{
    QFETCH(bool, saving);
    QFETCH(int, choice);
    QFETCH(QStringList, listed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"a.txt", "b.log", "result"})
        QVERIFY(writeFile(dir.filePath(QString::fromLatin1(name)), "from.example\r\n"));

    Form1 form;
    showWithOneRow(form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QFileDialog *dialog = saving ? form.CommonDialog2() : form.CommonDialog1();

    QString problem = u"the dialog never came up"_s;
    QString chosenLabel;
    QStringList names;
    const auto drive = whenReady(activeDialog(dialog), [&] {
        problem =
            openFolder(dialog, dir.path(), u"a.txt"_s) ? QString() : u"the folder did not open"_s;
        auto *choices = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s);
        if (problem.isEmpty() && choice != choices->currentIndex()) {
            // Picked from the drop-down list, as with the mouse and keys.
            clickThroughWindow(choices);
            QWidget *list = QApplication::activePopupWidget();
            if (list) {
                keyThroughWindow(list, Qt::Key_Down);
                keyThroughWindow(list, Qt::Key_Return);
            } else {
                problem = u"the choices did not drop down"_s;
            }
        }
        chosenLabel = choices->currentText();
        // The folder is read in the background; the names are compared below.
        (void)QTest::qWaitFor([&] { return listedNames(dialog) == listed; }, 2000);
        names = listedNames(dialog);
        // A file without an extension, chosen from the list, is taken as it is.
        if (choice == 1 && !saving && listedFile(dialog, u"result"_s).isValid()) {
            QAbstractItemView *view = fileView(dialog);
            const QPoint at = view->visualRect(listedFile(dialog, u"result"_s)).center();
            QTest::mouseDClick(dialog->windowHandle(), Qt::LeftButton, {},
                               view->viewport()->mapTo(dialog, at));
            (void)QTest::qWaitFor([&] { return !dialog->isVisible(); });
        }
        if (dialog->isVisible())
            keyThroughWindow(dialog, Qt::Key_Escape);
        if (dialog->isVisible())
            dialog->reject();
    });
    clickThroughWindow(form.Command1(saving ? 3 : 2));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QCOMPARE(chosenLabel, choice == 0 ? u"文本文件(*.txt)"_s : u"所有文件(*.*)"_s);
    QCOMPARE(names, listed);
    if (choice == 1 && !saving) {
        QCOMPARE(columnTexts(form, Column::ym), (QStringList{u"a.example"_s, u"from.example"_s}));
    }
}

void TestRealDialogs::fileDialogOffersLastFileAgain_data()
{
    QTest::addColumn<bool>("saving");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void TestRealDialogs::fileDialogOffersLastFileAgain()
{
    QFETCH(bool, saving);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(saving ? u"results.txt"_s : u"domains.txt"_s);
    QVERIFY(writeFile(path, saving ? "" : "b.example\r\n"));

    Form1 form;
    showWithOneRow(form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QFileDialog *dialog = saving ? form.CommonDialog2() : form.CommonDialog1();

    QString problem = u"the dialog never came up"_s;
    const auto first = whenReady(activeDialog(dialog), [&] {
        problem = closeDialog(dialog, path, Way::Enter);
        if (dialog->isVisible())
            dialog->reject();
    });
    clickThroughWindow(form.Command1(saving ? 3 : 2));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    backToWindow(form);

    // The second time the field holds the file chosen last, and Enter alone takes it again.
    QString offered;
    const auto second = whenReady(activeDialog(dialog), [&] {
        offered = fileNameField(dialog)->text();
        keyThroughWindow(dialog, Qt::Key_Return);
        if (!QTest::qWaitFor([&] { return !dialog->isVisible(); }))
            dialog->reject();
    });
    clickThroughWindow(form.Command1(saving ? 3 : 2));
    QCOMPARE(offered, QFileInfo(path).fileName());
    if (saving) {
        // Two blocks of the one row, each in the file's code page.
        const QByteArray contents = fileContents(path);
        const QByteArray block = contents.left(contents.size() / 2);
        QVERIFY(block.startsWith("a.example----\r\n\r\n"));
        QCOMPARE(contents, block + block);
    } else {
        QCOMPARE(columnTexts(form, Column::ym),
                 (QStringList{u"a.example"_s, u"b.example"_s, u"b.example"_s}));
    }
}

void TestRealDialogs::inputBoxLeavesNextInputToWindow_data()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("message");
    QTest::newRow("Enter") << Way::Enter << u"域名添加成功.."_s;
    QTest::newRow("its OK button") << Way::AcceptButton << u"域名添加成功.."_s;
    QTest::newRow("its Cancel button") << Way::RejectButton << u"已取消.."_s;
    QTest::newRow("Escape") << Way::Escape << u"已取消.."_s;
    QTest::newRow("close box") << Way::CloseBox << u"已取消.."_s;
}

void TestRealDialogs::inputBoxLeavesNextInputToWindow()
{
    QFETCH(Way, way);
    QFETCH(QString, message);

    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    showWithOneRow(form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QPointer<QInputDialog> box;
    const auto answer = whenReady(activeModalBox(box), [&] {
        typeThroughWindow(box, u"example.com"_s);
        auto *buttons = box->findChild<QDialogButtonBox *>();
        closeBox(box, way, buttons->button(QDialogButtonBox::Ok),
                 buttons->button(QDialogButtonBox::Cancel));
    });
    clickThroughWindow(form.Command1(0));
    QCOMPARE(form.s1()->panelText(2), message);
    backToWindow(form);

    const QStringList rows = columnTexts(form, Column::ym);
    QCOMPARE(rows.size(), message == u"已取消.." ? 1 : 2);
    clickThroughWindow(form.Command2());
    QCOMPARE(site.asked(), rows);
    keyThroughWindow(&form, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != form.Command2());
    QVERIFY(!QApplication::activePopupWidget());
}

void TestRealDialogs::messageBoxLeavesNextInputToWindow_data()
{
    QTest::addColumn<QString>("entry"); // the menu entry that asks
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("clear, Enter takes Yes") << u"clear"_s << Way::Enter << true;
    QTest::newRow("clear, its Yes button") << u"clear"_s << Way::AcceptButton << true;
    QTest::newRow("clear, its No button") << u"clear"_s << Way::RejectButton << false;
    QTest::newRow("clear, Escape") << u"clear"_s << Way::Escape << false;
    QTest::newRow("clear, close box") << u"clear"_s << Way::CloseBox << false;
    QTest::newRow("description, Enter") << u"sm"_s << Way::Enter << false;
    QTest::newRow("description, its OK button") << u"sm"_s << Way::AcceptButton << false;
    QTest::newRow("description, close box") << u"sm"_s << Way::CloseBox << false;
}

void TestRealDialogs::messageBoxLeavesNextInputToWindow()
{
    QFETCH(QString, entry);
    QFETCH(Way, way);
    QFETCH(bool, cleared);

    LookupSite site;
    Form1 form(lookupSiteAt(site.host()));
    showWithOneRow(form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QPointer<QMessageBox> box;
    QString text;
    const auto answer = whenReady(activeModalBox(box), [&] {
        text = box->text();
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        closeBox(box, way, yes ? yes : box->button(QMessageBox::Ok), box->button(QMessageBox::No));
    });
    form.menuEntry(entry)->trigger();
    QCOMPARE(text, entry == u"clear"
                       ? u"确定要清空列表?"_s
                       : u"本工具可帮助您快捷查询域名备案情况，域名大佬的绝佳助手！"_s);
    QCOMPARE(form.model()->count(), cleared ? 0 : 1);
    backToWindow(form);

    clickThroughWindow(form.Command2());
    if (cleared) {
        QCOMPARE(form.s1()->panelText(2), u"请先添加或导入域名.."_s);
    } else {
        QCOMPARE(site.asked(), QStringList{u"a.example"_s});
    }
    keyThroughWindow(&form, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != form.Command2());
    QVERIFY(!QApplication::activePopupWidget());
}

QTEST_MAIN(TestRealDialogs)
#include "tst_realdialogs.moc"
