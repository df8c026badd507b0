/*
 * Tests ListCommands, the add, import, export, delete and clear commands on the domain list,
 * without the main window. ListParts builds the list, a list view, the status bar, the prompts and
 * two file dialogs. Each call to commands() wraps these parts in a new ListCommands, which reads
 * the selected position from the view and writes its messages to status panel 2. Prompts run
 * scripted: answers are queued before a command, and every question asked is recorded. Each test
 * can therefore check the list, what the user was asked and what they were told. Every test gets a
 * fresh ListParts and its own temporary directory.
 */
#include "domains/DomainListModel.h"
#include "window/Form1Description.h"
#include "window/ListCommands.h"
#include "window/ListView.h"
#include "window/Prompts.h"
#include "window/StatusBar.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "ListHelpers.h"
#include "TestFiles.h"
#include "WhenReady.h"

using namespace Qt::StringLiterals;

namespace {
// What ListCommands works on, made as the window makes it but without the window: the list
// shown in a list view, the status bar whose panel 2 is the message line, the prompts and the
// two long-lived file dialogs, all owned by one plain widget. The commands are called as the
// window's handlers call them; that the buttons and menu entries reach those handlers is
// tst_commandrouting's part.
struct ListParts
{
    DomainListModel list; // outlives the view that shows it
    // Members are destroyed in reverse order, so owner, together with the view, status bar and
    // dialogs it parents, goes before list.
    QWidget owner;
    ListView *view = new ListView(&owner);
    StatusBar *s1 = new StatusBar(&owner);
    QFileDialog *openDialog = new QFileDialog(&owner);
    QFileDialog *saveDialog = new QFileDialog(&owner);
    // Members are built in declaration order, so owner already exists when it is passed to the
    // prompts.
    Prompts prompts{&owner};

    ListParts()
    {
        auto *layout = new QVBoxLayout(&owner);
        layout->addWidget(view);
        layout->addWidget(s1);
        view->setModel(&list);
        // Panels come from the same description the window uses, with widths converted from twips,
        // so panel 2 is the message line here as well.
        for (const Form1Description::Panel &panel : Form1Description::kPanels) {
            s1->addPanel(
                {panel.text.toString(), Form1Description::twipsToPixels(panel.widthTwips)});
        }
        owner.resize(640, 480);
    }

    // Returns a new ListCommands that refers to these parts. Its lambdas capture this, so it must
    // not outlive the ListParts.
    ListCommands commands()
    {
        return ListCommands({list, prompts, *openDialog, *saveDialog,
                             [this] { return view->selectedPosition(); },
                             [this](const QString &text) {
                                 s1->setPanelText(2, text);
                             }});
    }
};

QString panel2(const ListParts &parts)
{
    return parts.s1->panelText(2);
}

QStringList domains(const DomainListModel &model)
{
    return columnTexts(model, Column::ym);
}

QStringList numbers(const DomainListModel &model)
{
    return columnTexts(model, Column::bh);
}

void selectRow(ListParts &parts, int position)
{
    ListView *view = parts.view;
    // Positions are 1-based as the commands see them. Position 2, for example, is model row 1; the
    // click goes to the second column.
    const QModelIndex index = parts.list.index(position - 1, 1);
    view->scrollTo(index);
    // A real mouse click selects the row through the view, and the check confirms that the view
    // reports the same 1-based position.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QCOMPARE(view->selectedPosition(), position);
}

void checkFileDialog(QFileDialog *dialog, const QString &title, bool saving)
{
    QCOMPARE(dialog->windowTitle(), title);
    // The choices as the user sees them; what each lists is tried in the real dialog.
    const auto *choices = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s);
    QVERIFY(choices);
    QCOMPARE(choices->count(), 2);
    QCOMPARE(choices->itemText(0), u"文本文件(*.txt)"_s);
    QCOMPARE(choices->itemText(1), u"所有文件(*.*)"_s);
    QCOMPARE(choices->currentIndex(), 0);
    QCOMPARE(dialog->acceptMode(), saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(dialog->fileMode(), saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Overwrite confirmation is turned off only for saving, because export appends to an existing
    // file rather than replacing it.
    QCOMPARE(dialog->testOption(QFileDialog::DontConfirmOverwrite), saving);
    QCOMPARE(dialog->defaultSuffix(), QString());
}
} // namespace

class TestListCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void add_data();
    void add();
    void addDuplicateGetsNextNumber();

    void importAppendsAfterExistingRows();
    void importEmptyFile();
    void importCancelled();
    void importUnreadableFile_data();
    void importUnreadableFile();

    void exportEmptyListAsksNothing();
    void exportAppendsAndReportsAfterWriting();
    void exportCancelled();
    void exportFailure();
    void exportThenImport();

    void deleteRefused_data();
    void deleteRefused();
    void deleteRenumbers();
    void deleteOnlyRowThenAdd();

    void clearNoKeepsEverything();
    void clearYes_data();
    void clearYes();

    void runsOnItsOwnParts();

private:
    std::unique_ptr<ListParts> m_parts;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestListCommands::init()
{
    m_parts = std::make_unique<ListParts>();
    // Scripted prompts answer from their queues instead of showing modal boxes, so each command
    // returns without any user input.
    m_parts->prompts.setScripted(true);
    m_parts->owner.show();
    // Waiting for exposure lets selectRow click real row rectangles.
    QVERIFY(QTest::qWaitForWindowExposed(&m_parts->owner));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestListCommands::cleanup()
{
    m_parts.reset();
    m_dir.reset();
}

void TestListCommands::add_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("added");

    // Input is checked exactly as typed. Blanks are not trimmed: "   " is a wrong domain rather
    // than an empty one, and " example.com " is stored with its blanks. Upper case is refused, and
    // "hk" with no dot is accepted.
    QTest::newRow("cancelled") << true << QString() << u"已取消.."_s << false;
    QTest::newRow("empty") << false << QString() << u"请输入域名.."_s << false;
    QTest::newRow("blanks only are not empty")
        << false << u"   "_s << u"域名不正确,您请检查.."_s << false;
    QTest::newRow("upper case rejected")
        << false << u"EXAMPLE.COM"_s << u"域名不正确,您请检查.."_s << false;
    QTest::newRow("blanks kept") << false << u" example.com "_s << u"域名添加成功.."_s << true;
    QTest::newRow("hk alone") << false << u"hk"_s << u"域名添加成功.."_s << true;
}

void TestListCommands::add()
{
    QFETCH(bool, cancel);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(bool, added);

    ListParts &parts = *m_parts;
    parts.list.AppendRow(u"first.com");
    // An empty optional is the cancelled answer; otherwise the queued text is returned as typed.
    parts.prompts.queueInput(cancel ? std::nullopt : std::optional<QString>(typed));
    parts.commands().AddDomain();

    QCOMPARE(panel2(parts), message);
    const QStringList expected =
        added ? QStringList{u"first.com"_s, typed} : QStringList{u"first.com"_s};
    QCOMPARE(domains(parts.list), expected);
    // Exactly one question is asked in every row, even when the answer is refused.
    QCOMPARE(parts.prompts.asked().size(), size_t(1));
    const Prompts::Asked &asked = parts.prompts.asked().front();
    QCOMPARE(asked.kind, Prompts::Asked::Input);
    QCOMPARE(asked.text, u"请输入域名"_s);
    QCOMPARE(asked.title, u"请输入域名"_s);
}

void TestListCommands::addDuplicateGetsNextNumber()
{
    ListParts &parts = *m_parts;
    // Nine rows come first, so the new row needs a two-digit number. The duplicate d1.com is
    // accepted as row 10 with number "10", and row 1 keeps its own copy.
    for (int i = 1; i <= 9; ++i)
        parts.list.AppendRow(u"d%1.com"_s.arg(i));
    parts.prompts.queueInput(u"d1.com"_s);
    parts.commands().AddDomain();

    QCOMPARE(parts.list.count(), 10);
    QCOMPARE(parts.list.cell(10, Column::bh), u"10"_s);
    QCOMPARE(parts.list.cell(10, Column::ym), u"d1.com"_s);
    QCOMPARE(parts.list.cell(10, Column::bei), QString());
    QCOMPARE(parts.list.cell(1, Column::ym), u"d1.com"_s);
}

void TestListCommands::importAppendsAfterExistingRows()
{
    ListParts &parts = *m_parts;
    DomainListModel &model = parts.list;
    for (const QString &d : {u"a.com"_s, u"b.com"_s, u"c.com"_s})
        model.AppendRow(d);
    model.setCell(2, Column::bei, u"京ICP备1号"_s);
    const QString path = m_dir->filePath(u"domains.txt"_s);
    // The file uses CRLF line ends, and its first line holds non-ASCII bytes; the expected list
    // below shows the text it must read back as.
    QVERIFY(writeFile(path, "\xd6\xd0\xce\xc4.com\r\nhello\r\n"));

    parts.prompts.queueFile(path);
    parts.commands().ImportDomains();

    QCOMPARE(domains(model),
             (QStringList{u"a.com"_s, u"b.com"_s, u"c.com"_s, u"中文.com"_s, u"hello"_s}));
    // Imported rows continue the numbering at 4 and 5, while existing cells such as row 2's bei
    // keep their values.
    QCOMPARE(numbers(model), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    QCOMPARE(model.cell(2, Column::bei), u"京ICP备1号"_s);
    QCOMPARE(model.cell(5, Column::bei), QString());
    // The message reports the list's total after the import, 5, not the 2 lines the file held.
    QCOMPARE(panel2(parts), u"导入完毕，共导入5个域名。"_s);
    QCOMPARE(parts.prompts.asked().back().kind, Prompts::Asked::OpenFile);
    QCOMPARE(parts.prompts.asked().back().title, u" 打开文件"_s);
    checkFileDialog(parts.openDialog, u" 打开文件"_s, false);

    // The dialog offers the same file again next time.
    parts.prompts.queueFile(std::nullopt);
    parts.commands().ImportDomains();
    QCOMPARE(parts.openDialog->selectedFiles().value(0), path);
    QCOMPARE(model.count(), 5);
}

void TestListCommands::importEmptyFile()
{
    ListParts &parts = *m_parts;
    const QString path = m_dir->filePath(u"empty.txt"_s);
    QVERIFY(writeFile(path, {}));
    parts.prompts.queueFile(path);
    parts.commands().ImportDomains();
    QCOMPARE(parts.list.count(), 0);
    // An empty file still counts as a finished import and reports a total of 0.
    QCOMPARE(panel2(parts), u"导入完毕，共导入0个域名。"_s);
}

void TestListCommands::importCancelled()
{
    ListParts &parts = *m_parts;
    parts.list.AppendRow(u"a.com");
    const QString before = panel2(parts);
    parts.prompts.queueFile(std::nullopt);
    parts.commands().ImportDomains();
    // Cancelling asks once and then changes neither the list nor the message line.
    QCOMPARE(parts.prompts.asked().size(), size_t(1));
    QCOMPARE(panel2(parts), before);
    QCOMPARE(domains(parts.list), QStringList{u"a.com"_s});
}

void TestListCommands::importUnreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << u"gone.txt"_s << u"文件不存在"_s;
    QTest::newRow("a folder") << u"folder"_s << u"这是一个文件夹，不是文件"_s;
}

void TestListCommands::importUnreadableFile()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    ListParts &parts = *m_parts;
    // The folder is made in both rows; only the "a folder" row points at it.
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    for (const QString &d : {u"a.com"_s, u"b.com"_s, u"c.com"_s})
        parts.list.AppendRow(d);
    const QString path = m_dir->filePath(name);
    parts.prompts.queueFile(path);
    parts.commands().ImportDomains();

    QCOMPARE(domains(parts.list), (QStringList{u"a.com"_s, u"b.com"_s, u"c.com"_s}));
    // The message quotes the path with native separators, then gives the reason and ends with two
    // dots.
    QCOMPARE(panel2(parts),
             u"无法读取文件“"_s + QDir::toNativeSeparators(path) + u"”："_s + reason + u".."_s);
}

void TestListCommands::exportEmptyListAsksNothing()
{
    ListParts &parts = *m_parts;
    // With no rows, export stops before any dialog, so nothing is recorded in asked().
    parts.commands().ExportDomains();
    QCOMPARE(panel2(parts), u"没有可导出的内容"_s);
    QVERIFY(parts.prompts.asked().empty());
}

void TestListCommands::exportAppendsAndReportsAfterWriting()
{
    ListParts &parts = *m_parts;
    DomainListModel &model = parts.list;
    model.AppendRow(u"example.com");
    model.AppendRow(u"example.net");
    model.setCell(2, Column::bei, u"京ICP备12345678号-1"_s);
    model.setCell(2, Column::zt, u"查询完毕"_s);
    const QString path = m_dir->filePath(u"result"_s);
    // The file already holds a line with no line end. Export first closes that line with CRLF, and
    // adds no CRLF when the file already ends with one, as the second export shows.
    QVERIFY(writeFile(path, "old line"));

    // What the file holds at the moment the success text appears.
    QByteArray atSuccess;
    // The handler copies the file at the moment the success text is set. Matching the final
    // contents proves the message comes only after the write is complete.
    connect(parts.s1, &StatusBar::panelTextChanged, this, [&](int index, const QString &text) {
        if (index == 2 && text.startsWith(u"保存成功!路径:"))
            atSuccess = fileContents(path);
    });
    parts.prompts.queueFile(path);
    parts.commands().ExportDomains();

    // One row per line as domain, four dashes, then bei, and CRLF; a row with no bei still gets
    // the dashes. After the rows come a blank line and a count line that holds the row count, 2.
    const QByteArray block("example.com----\r\n"
                           "example.net----\xbe\xa9ICP\xb1\xb8"
                           "12345678\xba\xc5-1\r\n"
                           "\r\n"
                           "\xb9\xb2:2\xb8\xf6\xd3\xf2\xc3\xfb\r\n");
    QCOMPARE(panel2(parts), u"保存成功!路径:"_s + QDir::toNativeSeparators(path));
    QCOMPARE(fileContents(path), QByteArray("old line\r\n") + block);
    QCOMPARE(atSuccess, fileContents(path));
    QCOMPARE(parts.prompts.asked().back().kind, Prompts::Asked::SaveFile);
    checkFileDialog(parts.saveDialog, u" 保存数据"_s, true);
    QCOMPARE(domains(model), (QStringList{u"example.com"_s, u"example.net"_s}));
    // Exporting leaves the list and its status cells unchanged.
    QCOMPARE(model.cell(2, Column::zt), u"查询完毕"_s);

    parts.prompts.queueFile(path);
    parts.commands().ExportDomains();
    QCOMPARE(fileContents(path), QByteArray("old line\r\n") + block + block);
}

void TestListCommands::exportCancelled()
{
    ListParts &parts = *m_parts;
    parts.list.AppendRow(u"a.com");
    const QString before = panel2(parts);
    // The real save dialog: a file name is typed into it, then it is cancelled.
    parts.prompts.setScripted(false);
    const QString path = m_dir->filePath(u"typed.txt"_s);
    QFileDialog *dialog = parts.saveDialog;
    QString typed;
    const auto cancel = whenReady(
        [dialog] { return dialog->isVisible(); },
        [&] {
            auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
            QTest::keyClicks(name, path);
            typed = name->text();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        });
    parts.commands().ExportDomains();
    // Cancel is pressed with the full path typed in. Even so, no file appears and the temporary
    // directory stays empty.
    QCOMPARE(typed, path);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(parts.prompts.asked().size(), size_t(1));
    QCOMPARE(panel2(parts), before);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestListCommands::exportFailure()
{
    ListParts &parts = *m_parts;
    parts.list.AppendRow(u"a.com");
    // Saving to a folder's path fails. The message gives the path and the reason, and nothing is
    // written into the folder.
    const QString path = m_dir->filePath(u"folder"_s);
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    parts.prompts.queueFile(path);
    parts.commands().ExportDomains();
    QCOMPARE(panel2(parts), u"导出失败，无法打开文件“"_s + QDir::toNativeSeparators(path) +
                                u"”：这是一个文件夹，不是文件.."_s);
    QVERIFY(QDir(path).isEmpty());
}

void TestListCommands::exportThenImport()
{
    ListParts &parts = *m_parts;
    DomainListModel &model = parts.list;
    model.AppendRow(u"example.com");
    model.setCell(1, Column::bei, u"京ICP备1号"_s);
    // A domain that is just the dashes and an empty domain show how export output reads back:
    // every exported line, the blank line and the count line included, becomes one domain. The
    // three rows come back as five, with "----" plus "----" giving "--------".
    model.AppendRow(u"----");
    model.AppendRow(QString());
    const QString path = m_dir->filePath(u"list.txt"_s);
    parts.prompts.queueFile(path);
    parts.commands().ExportDomains();

    // Clearing needs a Yes answer to the confirmation.
    parts.prompts.queueMessageAnswer(QMessageBox::Yes);
    parts.commands().clearList();
    QCOMPARE(model.count(), 0);

    parts.prompts.queueFile(path);
    parts.commands().ImportDomains();
    QCOMPARE(domains(model), (QStringList{u"example.com----京ICP备1号"_s, u"--------"_s, u"----"_s,
                                          QString(), u"共:3个域名"_s}));
    QCOMPARE(panel2(parts), u"导入完毕，共导入5个域名。"_s);
}

void TestListCommands::deleteRefused_data()
{
    QTest::addColumn<int>("selected");

    // Position 0 means nothing is selected. Row 2 has an empty domain, which delete refuses with
    // the same message.
    QTest::newRow("no selection") << 0;
    QTest::newRow("empty domain") << 2;
}

void TestListCommands::deleteRefused()
{
    QFETCH(int, selected);

    ListParts &parts = *m_parts;
    parts.list.appendRows({u"a.com"_s, QString(), u"c.com"_s});
    if (selected > 0)
        selectRow(parts, selected);
    parts.commands().deleteSelected();
    QCOMPARE(panel2(parts), u"请选择要删除的域名.."_s);
    QCOMPARE(domains(parts.list), (QStringList{u"a.com"_s, QString(), u"c.com"_s}));
}

void TestListCommands::deleteRenumbers()
{
    ListParts &parts = *m_parts;
    DomainListModel &model = parts.list;
    // Row 2 is deleted. Its bei "gone" goes with it, c.com's "stays" moves up to row 2, and the
    // numbers close the gap back to 1..4.
    model.appendRows({u"a.com"_s, u"b.com"_s, u"c.com"_s, u"d.com"_s, u"e.com"_s});
    model.setCell(2, Column::bei, u"gone"_s);
    model.setCell(3, Column::bei, u"stays"_s);
    selectRow(parts, 2);
    parts.commands().deleteSelected();

    // The success message names the deleted domain.
    QCOMPARE(panel2(parts), u"b.com删除成功.."_s);
    QCOMPARE(domains(model), (QStringList{u"a.com"_s, u"c.com"_s, u"d.com"_s, u"e.com"_s}));
    QCOMPARE(numbers(model), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(model.cell(2, Column::bei), u"stays"_s);
}

void TestListCommands::deleteOnlyRowThenAdd()
{
    ListParts &parts = *m_parts;
    parts.list.AppendRow(u"only.com");
    selectRow(parts, 1);
    parts.commands().deleteSelected();
    QCOMPARE(parts.list.count(), 0);

    parts.prompts.queueInput(u"next.com"_s);
    parts.commands().AddDomain();
    // Numbering restarts at 1 once the list is empty.
    QCOMPARE(numbers(parts.list), QStringList{u"1"_s});
}

void TestListCommands::clearNoKeepsEverything()
{
    ListParts &parts = *m_parts;
    parts.list.appendRows({u"a.com"_s, u"b.com"_s});
    parts.s1->setPanelText(2, u"before"_s);
    // Answering No leaves the rows and the message line untouched.
    parts.prompts.queueMessageAnswer(QMessageBox::No);
    parts.commands().clearList();

    QCOMPARE(domains(parts.list), (QStringList{u"a.com"_s, u"b.com"_s}));
    QCOMPARE(panel2(parts), u"before"_s);
    const Prompts::Asked &asked = parts.prompts.asked().back();
    QCOMPARE(asked.kind, Prompts::Asked::Message);
    QCOMPARE(asked.text, u"确定要清空列表?"_s);
    QCOMPARE(asked.title, u"Korvane软件"_s);
    // The confirmation uses the information style with Yes and No buttons.
    QCOMPARE(asked.style, int(Prompts::InformationYesNo));
}

void TestListCommands::clearYes_data()
{
    QTest::addColumn<int>("rows");

    // Clearing an empty list still asks once and still reports.
    QTest::newRow("empty list") << 0;
    QTest::newRow("three rows") << 3;
}

void TestListCommands::clearYes()
{
    QFETCH(int, rows);

    ListParts &parts = *m_parts;
    for (int i = 0; i < rows; ++i)
        parts.list.AppendRow(u"d%1.com"_s.arg(i));
    parts.prompts.queueMessageAnswer(QMessageBox::Yes);
    parts.commands().clearList();
    QCOMPARE(parts.list.count(), 0);
    QCOMPARE(panel2(parts), u"列表已清空.."_s);
    QCOMPARE(parts.prompts.asked().size(), size_t(1));

    parts.prompts.queueInput(u"new.com"_s);
    parts.commands().AddDomain();
    // Numbering restarts at 1 after clearing.
    QCOMPARE(numbers(parts.list), QStringList{u"1"_s});
}

void TestListCommands::runsOnItsOwnParts()
{
    // No window: a list, prompts, two dialogs, a selected position and a message line.
    DomainListModel list;
    QWidget owner;
    Prompts prompts(&owner);
    prompts.setScripted(true);
    QFileDialog openDialog;
    QFileDialog saveDialog;
    int selected = 0;
    QStringList said;
    // Each call builds a new ListCommands from local parts. The selected position is a plain int
    // and messages go into a string list, so no view or status bar is needed.
    const auto commands = [&] {
        return ListCommands({list, prompts, openDialog, saveDialog, [&] { return selected; },
                             [&](const QString &text) {
                                 said.append(text);
                             }});
    };

    prompts.queueInput(u"a.com"_s);
    prompts.queueInput(u"b.com"_s);
    commands().AddDomain();
    commands().AddDomain();
    const QString path = m_dir->filePath(u"domains.txt"_s);
    QVERIFY(writeFile(path, "c.com\r\n"));
    prompts.queueFile(path);
    commands().ImportDomains();
    // The chosen file is stored in the plain open dialog, just as with ListParts.
    QCOMPARE(openDialog.selectedFiles().value(0), path);
    // Position 2 is b.com; the import put c.com at position 3.
    selected = 2;
    commands().deleteSelected();

    QCOMPARE(domains(list), (QStringList{u"a.com"_s, u"c.com"_s}));
    QCOMPARE(said, (QStringList{u"域名添加成功.."_s, u"域名添加成功.."_s,
                                u"导入完毕，共导入3个域名。"_s, u"b.com删除成功.."_s}));
    // Three questions: two inputs and one file choice. Delete asks nothing.
    QCOMPARE(prompts.asked().size(), size_t(3));
    QCOMPARE(prompts.asked().back().title, u" 打开文件"_s);
}

QTEST_MAIN(TestListCommands)
#include "tst_listcommands.moc"
