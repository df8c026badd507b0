// The list at a million rows, driven through the window's own commands with the window shown:
//   bench_list prepare DIR   writes DIR/import.txt and DIR/export-utf8.txt once
//   bench_list import DIR    import of DIR/import.txt, and iconv of the same file
//   bench_list export DIR    export of a million rows, and iconv of the same text
//   bench_list memory DIR    resident memory that a million imported and looked-up rows add
//   bench_list delete        deleting a middle row of a million, five times
//   bench_list clear         clearing a million rows
//   bench_list views tree|table
//                            for comparison: the view's share of an append of a million rows
//                            and of a delete, and the memory per row (domains only), in the
//                            list's own view or in a QTableView
#include "BenchSupport.h"

#include "domains/DomainListModel.h"
#include "window/ChineseUi.h"
#include "window/Form1.h"
#include "window/ListView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStringEncoder>
#include <QTableView>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace Bench;

namespace {

constexpr int kRows = 1000000;

QString importPath(const QString &dir)
{
    return dir + u"/import.txt"_s;
}

QString exportTextPath(const QString &dir)
{
    return dir + u"/export-utf8.txt"_s;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

int prepare(const QString &dir)
{
    QByteArray import;
    QString exportText;
    import.reserve(qsizetype(kRows) * 17);
    exportText.reserve(qsizetype(kRows) * 41 + 32);
    for (int i = 0; i < kRows; ++i) {
        // The domains are ASCII, whose bytes are the same in GB18030.
        import += domainAt(i).toLatin1() + "\r\n";
        exportText += domainAt(i) % u"----"_s % numberAt(i) % u"\r\n"_s;
    }
    exportText += u"\r\n共:"_s % QString::number(kRows) % u"个域名\r\n"_s;
    return writeFile(importPath(dir), import) && writeFile(exportTextPath(dir), exportText.toUtf8())
               ? 0
               : 1;
}

// The window as the user sees it, shown (offscreen) and at rest.
struct Window
{
    Form1 form;

    Window()
    {
        form.prompts().setScripted(true);
        form.show();
        settle();
    }

    DomainListModel &model() { return *form.model(); }

    void fill(bool withResults)
    {
        QStringList domains;
        domains.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            domains.append(domainAt(i));
        model().appendRows(domains);
        if (withResults)
            writeResults();
        settle();
    }

    // What a batch run leaves in every row.
    void writeResults()
    {
        for (int position = 1; position <= model().count(); ++position) {
            model().setCell(position, Column::bei, numberAt(position - 1));
            model().setCell(position, Column::zt, u"查询完毕");
        }
    }
};

int import(const QString &dir)
{
    Window window;
    const double start = nowMs();
    window.form.prompts().queueFile(importPath(dir));
    window.form.Command1_Click(2);
    settle();
    const double ours = nowMs() - start;
    if (window.model().count() != kRows) {
        std::fprintf(stderr, "import gave %d rows\n", window.model().count());
        return 1;
    }
    report("import_ms", ours);
    report("import_iconv_ms",
           timeProgram(u"iconv"_s, {u"-f"_s, u"GB18030"_s, u"-t"_s, u"UTF-8"_s, importPath(dir)}));
    return 0;
}

int exportRows(const QString &dir)
{
    Window window;
    window.fill(true);
    const QString ourFile = dir + u"/export-ours.txt"_s;
    const QString theirFile = dir + u"/export-iconv.txt"_s;
    QFile::remove(ourFile);
    QFile::remove(theirFile);

    const double start = nowMs();
    window.form.prompts().queueFile(ourFile);
    window.form.Command1_Click(3);
    settle();
    const double ours = nowMs() - start;
    report("export_ms", ours);
    report("export_iconv_ms", timeProgram(u"iconv"_s, {u"-f"_s, u"UTF-8"_s, u"-t"_s, u"GB18030"_s,
                                                       u"-o"_s, theirFile, exportTextPath(dir)}));
    // Both must have written the same bytes, or the comparison means nothing.
    QFile a(ourFile), b(theirFile);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) ||
        a.readAll() != b.readAll()) {
        std::fprintf(stderr, "the export differs from iconv's output\n");
        return 1;
    }
    QFile::remove(ourFile);
    QFile::remove(theirFile);
    return 0;
}

int memory(const QString &dir)
{
    Window window;
    const qint64 before = residentBytes();
    window.form.prompts().queueFile(importPath(dir));
    window.form.Command1_Click(2);
    window.writeResults();
    settle();
    const qint64 after = residentBytes();
    report("memory_bytes_per_row", double(after - before) / kRows);
    return 0;
}

int deleteMiddle()
{
    Window window;
    window.fill(true);
    ListView &view = *window.form.ListView1();
    for (int round = 0; round < 5; ++round) {
        const QModelIndex middle = window.model().index(window.model().count() / 2, 0);
        view.selectionModel()->setCurrentIndex(middle, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        settle();
        const int before = window.model().count();
        const double start = nowMs();
        window.form.del_Click();
        settle();
        const double elapsed = nowMs() - start;
        if (window.model().count() != before - 1) {
            std::fprintf(stderr, "delete removed no row\n");
            return 1;
        }
        report("delete_ms", elapsed);
    }
    return 0;
}

int clearRows()
{
    Window window;
    window.fill(true);
    const double start = nowMs();
    window.form.prompts().queueMessageAnswer(QMessageBox::Yes);
    window.form.clear_Click();
    settle();
    const double elapsed = nowMs() - start;
    if (window.model().count() != 0) {
        std::fprintf(stderr, "clear left rows\n");
        return 1;
    }
    report("clear_ms", elapsed);
    return 0;
}

// What the view costs, apart from the model: the time from the model's change until the view
// has settled, after appending a million rows and after removing a middle one.
template<class View> void measureView(const char *name)
{
    DomainListModel model;
    View view;
    if constexpr (std::is_same_v<View, QTableView>) {
        view.verticalHeader()->hide();
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    view.setModel(&model);
    view.resize(600, 400);
    view.show();
    settle();
    QStringList domains;
    for (int i = 0; i < kRows; ++i)
        domains.append(domainAt(i));
    const qint64 before = residentBytes();
    model.appendRows(domains);
    double start = nowMs();
    settle();
    report((name + std::string("_append_settle_ms")).c_str(), nowMs() - start);
    report((name + std::string("_bytes_per_row")).c_str(),
           double(residentBytes() - before) / kRows);
    for (int round = 0; round < 3; ++round) {
        model.removeRowAt(model.count() / 2);
        start = nowMs();
        settle();
        report((name + std::string("_delete_settle_ms")).c_str(), nowMs() - start);
    }
}

int compareViews(const QString &kind)
{
    if (kind == u"tree")
        measureView<ListView>("listview");
    else if (kind == u"table")
        measureView<QTableView>("tableview");
    else
        return 2;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installChineseTranslations(app);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    const QString dir = args.value(2);
    if (command == u"prepare")
        return prepare(dir);
    if (command == u"import")
        return import(dir);
    if (command == u"export")
        return exportRows(dir);
    if (command == u"memory")
        return memory(dir);
    if (command == u"delete")
        return deleteMiddle();
    if (command == u"clear")
        return clearRows();
    if (command == u"views")
        return compareViews(dir);
    std::fprintf(stderr, "usage: bench_list prepare|import|export|memory DIR, or delete|clear, or "
                         "views tree|table\n");
    return 2;
}
