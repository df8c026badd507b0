#include "domains/DomainListModel.h"
#include "window/Form1.h"
#include "window/ListCommands.h"
#include "window/ListView.h"
#include "window/StatusBar.h"

#include <QAction>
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

#include "ListHelpers.h"
#include "TestFiles.h"
#include "WhenReady.h"

using namespace Qt::StringLiterals;

namespace {
// Buttons 0, 2 and 3 start disabled until the update check lets them go; the tests press them
// as the user would once they are enabled.
void press(Form1 &form, int index)
{
    QPushButton *button = form.Command1(index);
    QVERIFY(button);
    button->setEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton);
}

QString panel2(Form1 &form)
{
    return form.s1()->panelText(2);
}

QStringList domains(const DomainListModel &model)
{
    return columnTexts(model, Column::ym);
}

QStringList numbers(const DomainListModel &model)
{
    return columnTexts(model, Column::bh);
}

void selectRow(Form1 &form, int position)
{
    ListView *view = form.ListView1();
    const QModelIndex index = form.model()->index(position - 1, 1);
    view->scrollTo(index);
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
    std::unique_ptr<Form1> m_form;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestListCommands::init()
{
    m_form = std::make_unique<Form1>();
    m_form->prompts().setScripted(true);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestListCommands::cleanup()
{
    m_form.reset();
    m_dir.reset();
}

void TestListCommands::add_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("added");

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

    Form1 &form = *m_form;
    form.model()->AppendRow(u"first.com");
    form.prompts().queueInput(cancel ? std::nullopt : std::optional<QString>(typed));
    press(form, 0);

    QCOMPARE(panel2(form), message);
    const QStringList expected =
        added ? QStringList{u"first.com"_s, typed} : QStringList{u"first.com"_s};
    QCOMPARE(domains(*form.model()), expected);
    QCOMPARE(form.prompts().asked().size(), size_t(1));
    const Prompts::Asked &asked = form.prompts().asked().front();
    QCOMPARE(asked.kind, Prompts::Asked::Input);
    QCOMPARE(asked.text, u"请输入域名"_s);
    QCOMPARE(asked.title, u"请输入域名"_s);
}

void TestListCommands::addDuplicateGetsNextNumber()
{
    Form1 &form = *m_form;
    for (int i = 1; i <= 9; ++i)
        form.model()->AppendRow(u"d%1.com"_s.arg(i));
    form.prompts().queueInput(u"d1.com"_s);
    press(form, 0);

    QCOMPARE(form.model()->count(), 10);
    QCOMPARE(form.model()->cell(10, Column::bh), u"10"_s);
    QCOMPARE(form.model()->cell(10, Column::ym), u"d1.com"_s);
    QCOMPARE(form.model()->cell(10, Column::bei), QString());
    QCOMPARE(form.model()->cell(1, Column::ym), u"d1.com"_s);
}

void TestListCommands::importAppendsAfterExistingRows()
{
    Form1 &form = *m_form;
    DomainListModel &model = *form.model();
    for (const QString &d : {u"a.com"_s, u"b.com"_s, u"c.com"_s})
        model.AppendRow(d);
    model.setCell(2, Column::bei, u"京ICP备1号"_s);
    const QString path = m_dir->filePath(u"domains.txt"_s);
    QVERIFY(writeFile(path, "\xd6\xd0\xce\xc4.com\r\nhello\r\n"));

    form.prompts().queueFile(path);
    press(form, 2);

    QCOMPARE(domains(model),
             (QStringList{u"a.com"_s, u"b.com"_s, u"c.com"_s, u"中文.com"_s, u"hello"_s}));
    QCOMPARE(numbers(model), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
    QCOMPARE(model.cell(2, Column::bei), u"京ICP备1号"_s);
    QCOMPARE(model.cell(5, Column::bei), QString());
    QCOMPARE(panel2(form), u"导入完毕，共导入5个域名。"_s);
    QCOMPARE(form.prompts().asked().back().kind, Prompts::Asked::OpenFile);
    QCOMPARE(form.prompts().asked().back().title, u" 打开文件"_s);
    checkFileDialog(form.CommonDialog1(), u" 打开文件"_s, false);

    // The dialog offers the same file again next time.
    form.prompts().queueFile(std::nullopt);
    press(form, 2);
    QCOMPARE(form.CommonDialog1()->selectedFiles().value(0), path);
    QCOMPARE(model.count(), 5);
}

void TestListCommands::importEmptyFile()
{
    Form1 &form = *m_form;
    const QString path = m_dir->filePath(u"empty.txt"_s);
    QVERIFY(writeFile(path, {}));
    form.prompts().queueFile(path);
    press(form, 2);
    QCOMPARE(form.model()->count(), 0);
    QCOMPARE(panel2(form), u"导入完毕，共导入0个域名。"_s);
}

void TestListCommands::importCancelled()
{
    Form1 &form = *m_form;
    form.model()->AppendRow(u"a.com");
    const QString before = panel2(form);
    form.prompts().queueFile(std::nullopt);
    press(form, 2);
    QCOMPARE(form.prompts().asked().size(), size_t(1));
    QCOMPARE(panel2(form), before);
    QCOMPARE(domains(*form.model()), QStringList{u"a.com"_s});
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

    Form1 &form = *m_form;
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    for (const QString &d : {u"a.com"_s, u"b.com"_s, u"c.com"_s})
        form.model()->AppendRow(d);
    const QString path = m_dir->filePath(name);
    form.prompts().queueFile(path);
    press(form, 2);

    QCOMPARE(domains(*form.model()), (QStringList{u"a.com"_s, u"b.com"_s, u"c.com"_s}));
    QCOMPARE(panel2(form),
             u"无法读取文件“"_s + QDir::toNativeSeparators(path) + u"”："_s + reason + u".."_s);
}

void TestListCommands::exportEmptyListAsksNothing()
{
    Form1 &form = *m_form;
    press(form, 3);
    QCOMPARE(panel2(form), u"没有可导出的内容"_s);
    QVERIFY(form.prompts().asked().empty());
}

void TestListCommands::exportAppendsAndReportsAfterWriting()
{
    Form1 &form = *m_form;
    DomainListModel &model = *form.model();
    model.AppendRow(u"example.com");
    model.AppendRow(u"example.net");
    model.setCell(2, Column::bei, u"京ICP备12345678号-1"_s);
    model.setCell(2, Column::zt, u"查询完毕"_s);
    const QString path = m_dir->filePath(u"result"_s);
    QVERIFY(writeFile(path, "old line"));

    // What the file holds at the moment the success text appears.
    QByteArray atSuccess;
    connect(form.s1(), &StatusBar::panelTextChanged, this, [&](int index, const QString &text) {
        if (index == 2 && text.startsWith(u"保存成功!路径:"))
            atSuccess = fileContents(path);
    });
    form.prompts().queueFile(path);
    press(form, 3);

    const QByteArray block("example.com----\r\n"
                           "example.net----\xbe\xa9ICP\xb1\xb8"
                           "12345678\xba\xc5-1\r\n"
                           "\r\n"
                           "\xb9\xb2:2\xb8\xf6\xd3\xf2\xc3\xfb\r\n");
    QCOMPARE(panel2(form), u"保存成功!路径:"_s + QDir::toNativeSeparators(path));
    QCOMPARE(fileContents(path), QByteArray("old line\r\n") + block);
    QCOMPARE(atSuccess, fileContents(path));
    QCOMPARE(form.prompts().asked().back().kind, Prompts::Asked::SaveFile);
    checkFileDialog(form.CommonDialog2(), u" 保存数据"_s, true);
    QCOMPARE(domains(model), (QStringList{u"example.com"_s, u"example.net"_s}));
    QCOMPARE(model.cell(2, Column::zt), u"查询完毕"_s);

    form.prompts().queueFile(path);
    press(form, 3);
    QCOMPARE(fileContents(path), QByteArray("old line\r\n") + block + block);
}

void TestListCommands::exportCancelled()
{
    Form1 &form = *m_form;
    form.model()->AppendRow(u"a.com");
    const QString before = panel2(form);
    // The real save dialog: a file name is typed into it, then it is cancelled.
    form.prompts().setScripted(false);
    const QString path = m_dir->filePath(u"typed.txt"_s);
    QFileDialog *dialog = form.CommonDialog2();
    QString typed;
    const auto cancel = whenReady(
        [dialog] { return dialog->isVisible(); },
        [&] {
            auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
            QTest::keyClicks(name, path);
            typed = name->text();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
        });
    press(form, 3);
    QCOMPARE(typed, path);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(form.prompts().asked().size(), size_t(1));
    QCOMPARE(panel2(form), before);
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestListCommands::exportFailure()
{
    Form1 &form = *m_form;
    form.model()->AppendRow(u"a.com");
    const QString path = m_dir->filePath(u"folder"_s);
    QVERIFY(QDir(m_dir->path()).mkdir(u"folder"_s));
    form.prompts().queueFile(path);
    press(form, 3);
    QCOMPARE(panel2(form), u"导出失败，无法打开文件“"_s + QDir::toNativeSeparators(path) +
                               u"”：这是一个文件夹，不是文件.."_s);
    QVERIFY(QDir(path).isEmpty());
}

void TestListCommands::exportThenImport()
{
    Form1 &form = *m_form;
    DomainListModel &model = *form.model();
    model.AppendRow(u"example.com");
    model.setCell(1, Column::bei, u"京ICP备1号"_s);
    model.AppendRow(u"----");
    model.AppendRow(QString());
    const QString path = m_dir->filePath(u"list.txt"_s);
    form.prompts().queueFile(path);
    press(form, 3);

    form.prompts().queueMessageAnswer(QMessageBox::Yes);
    form.menuEntry(u"clear")->trigger();
    QCOMPARE(model.count(), 0);

    form.prompts().queueFile(path);
    press(form, 2);
    QCOMPARE(domains(model), (QStringList{u"example.com----京ICP备1号"_s, u"--------"_s, u"----"_s,
                                          QString(), u"共:3个域名"_s}));
    QCOMPARE(panel2(form), u"导入完毕，共导入5个域名。"_s);
}

void TestListCommands::deleteRefused_data()
{
    QTest::addColumn<int>("selected");

    QTest::newRow("no selection") << 0;
    QTest::newRow("empty domain") << 2;
}

void TestListCommands::deleteRefused()
{
    QFETCH(int, selected);

    Form1 &form = *m_form;
    form.model()->appendRows({u"a.com"_s, QString(), u"c.com"_s});
    if (selected > 0)
        selectRow(form, selected);
    form.menuEntry(u"del")->trigger();
    QCOMPARE(panel2(form), u"请选择要删除的域名.."_s);
    QCOMPARE(domains(*form.model()), (QStringList{u"a.com"_s, QString(), u"c.com"_s}));
}

void TestListCommands::deleteRenumbers()
{
    Form1 &form = *m_form;
    DomainListModel &model = *form.model();
    model.appendRows({u"a.com"_s, u"b.com"_s, u"c.com"_s, u"d.com"_s, u"e.com"_s});
    model.setCell(2, Column::bei, u"gone"_s);
    model.setCell(3, Column::bei, u"stays"_s);
    selectRow(form, 2);
    form.menuEntry(u"del")->trigger();

    QCOMPARE(panel2(form), u"b.com删除成功.."_s);
    QCOMPARE(domains(model), (QStringList{u"a.com"_s, u"c.com"_s, u"d.com"_s, u"e.com"_s}));
    QCOMPARE(numbers(model), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(model.cell(2, Column::bei), u"stays"_s);
}

void TestListCommands::deleteOnlyRowThenAdd()
{
    Form1 &form = *m_form;
    form.model()->AppendRow(u"only.com");
    selectRow(form, 1);
    form.menuEntry(u"del")->trigger();
    QCOMPARE(form.model()->count(), 0);

    form.prompts().queueInput(u"next.com"_s);
    press(form, 0);
    QCOMPARE(numbers(*form.model()), QStringList{u"1"_s});
}

void TestListCommands::clearNoKeepsEverything()
{
    Form1 &form = *m_form;
    form.model()->appendRows({u"a.com"_s, u"b.com"_s});
    form.s1()->setPanelText(2, u"before"_s);
    form.prompts().queueMessageAnswer(QMessageBox::No);
    form.menuEntry(u"clear")->trigger();

    QCOMPARE(domains(*form.model()), (QStringList{u"a.com"_s, u"b.com"_s}));
    QCOMPARE(panel2(form), u"before"_s);
    const Prompts::Asked &asked = form.prompts().asked().back();
    QCOMPARE(asked.kind, Prompts::Asked::Message);
    QCOMPARE(asked.text, u"确定要清空列表?"_s);
    QCOMPARE(asked.title, u"Korvane软件"_s);
    QCOMPARE(asked.style, int(Prompts::InformationYesNo));
}

void TestListCommands::clearYes_data()
{
    QTest::addColumn<int>("rows");

    QTest::newRow("empty list") << 0;
    QTest::newRow("three rows") << 3;
}

void TestListCommands::clearYes()
{
    QFETCH(int, rows);

    Form1 &form = *m_form;
    for (int i = 0; i < rows; ++i)
        form.model()->AppendRow(u"d%1.com"_s.arg(i));
    form.prompts().queueMessageAnswer(QMessageBox::Yes);
    form.menuEntry(u"clear")->trigger();
    QCOMPARE(form.model()->count(), 0);
    QCOMPARE(panel2(form), u"列表已清空.."_s);
    QCOMPARE(form.prompts().asked().size(), size_t(1));

    form.prompts().queueInput(u"new.com"_s);
    press(form, 0);
    QCOMPARE(numbers(*form.model()), QStringList{u"1"_s});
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
    QCOMPARE(openDialog.selectedFiles().value(0), path);
    selected = 2;
    commands().deleteSelected();

    QCOMPARE(domains(list), (QStringList{u"a.com"_s, u"c.com"_s}));
    QCOMPARE(said, (QStringList{u"域名添加成功.."_s, u"域名添加成功.."_s,
                                u"导入完毕，共导入3个域名。"_s, u"b.com删除成功.."_s}));
    QCOMPARE(prompts.asked().size(), size_t(3));
    QCOMPARE(prompts.asked().back().title, u" 打开文件"_s);
}

QTEST_MAIN(TestListCommands)
#include "tst_listcommands.moc"
