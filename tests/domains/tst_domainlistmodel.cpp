/*
 * Tests DomainListModel. Its cell(position, column) takes 1-based positions, while index() and
 * data() take 0-based rows. The tests show the column order bh, ym, bei, zt as columns 0 to 3, and
 * show bh always being the row's current position, never a stored value. Rows come from AppendRow,
 * appendRows or an import through appendUtf8Rows(ImportLines(...)), take writes through setCell,
 * and leave through removeRowAt or clear. DomainRow copies keep their own text whatever later
 * happens to the list. The QSignalSpy checks pin down which view signals each change sends and
 * what range they cover.
 */
#include "domains/DomainListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

class TestDomainListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appendNumbersRows();
    void appendKeepsTextExactlyAndResultCellsEmpty();
    void duplicatesAndEmptyDomain();
    void batchIsOneInsertion();
    void emptyBatchSignalsNothing();
    void writeCellsOfOneRow();
    void numberCannotBeWritten();
    void removeRenumbersTheRest();
    void removeOutOfRangeChangesNothing();
    void removeKeepsEveryOtherRow_data();
    void removeKeepsEveryOtherRow();
    void clearThenAppendStartsAtOne();
    void rowSurvivesCopyAndLongText();
    void shownTextIsTheStartOfALongCell_data();
    void shownTextIsTheStartOfALongCell();
    void cellsOfEveryLength_data();
    void cellsOfEveryLength();
    void importedRowsLiveInTheListsStorage();
};

void TestDomainListModel::appendNumbersRows()
{
    DomainListModel model;
    // The tester watches every signal the model sends during the test and fails on any
    // inconsistency between row counts, indexes and data.
    QAbstractItemModelTester tester(&model);
    // Nine one-digit numbers and then a tenth row make the number column cross from one digit to
    // two.
    for (int i = 1; i <= 9; ++i)
        model.AppendRow(u"d%1.com"_s.arg(i));
    model.AppendRow(u"ten.com");
    QCOMPARE(model.count(), 10);
    QCOMPARE(model.cell(1, Column::bh), u"1"_s);
    QCOMPARE(model.cell(10, Column::bh), u"10"_s);
    // Row 9 of the 0-based index is position 10 of cell(), and column 0 shows its number.
    QCOMPARE(model.data(model.index(9, 0)).toString(), u"10"_s);
    QCOMPARE(model.cell(10, Column::ym), u"ten.com"_s);
}

void TestDomainListModel::appendKeepsTextExactlyAndResultCellsEmpty()
{
    DomainListModel model;
    // Blanks, a tab and "----" inside the text are kept as they are: nothing is trimmed or split
    // on append.
    model.AppendRow(u" 中文.cn\t----x "_s);
    QCOMPARE(model.cell(1, Column::ym), u" 中文.cn\t----x "_s);
    QVERIFY(model.cell(1, Column::bei).isEmpty());
    QVERIFY(model.cell(1, Column::zt).isEmpty());
    // Header section 2 belongs to the bei column.
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"备案号"_s);

    // A byte-order mark at the start of a cell is text like any other.
    const QString marked = QChar(0xfeff) + u"b.com"_s;
    model.AppendRow(marked);
    model.setCell(2, Column::bei, marked);
    QCOMPARE(model.cell(2, Column::ym), marked);
    QCOMPARE(model.cell(2, Column::bei), marked);
}

void TestDomainListModel::duplicatesAndEmptyDomain()
{
    DomainListModel model;
    model.AppendRow(u"same.com");
    model.AppendRow(u"same.com");
    // Duplicates are not merged, and an empty domain still becomes a numbered row.
    model.AppendRow(u"");
    QCOMPARE(model.count(), 3);
    QCOMPARE(model.cell(1, Column::ym), model.cell(2, Column::ym));
    QCOMPARE(model.cell(2, Column::bh), u"2"_s);
    QVERIFY(model.cell(3, Column::ym).isEmpty());
    QCOMPARE(model.cell(3, Column::bh), u"3"_s);
}

void TestDomainListModel::batchIsOneInsertion()
{
    DomainListModel model;
    QAbstractItemModelTester tester(&model);
    model.AppendRow(u"first.com");
    // The spy is attached after the first append, so only the batch's signal is counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QStringList batch;
    for (int i = 0; i < 1000; ++i)
        batch << u"row%1.cn"_s.arg(i);
    model.appendRows(batch);
    QCOMPARE(inserted.count(), 1);
    // rowsInserted carries (parent, first, last). One existing row plus 1000 new ones gives first
    // = 1 and last = 1 + 1000 − 1 = 1000.
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 1000);
    QCOMPARE(model.count(), 1001);
    QCOMPARE(model.cell(1001, Column::ym), u"row999.cn"_s);
    QCOMPARE(model.cell(1001, Column::bh), u"1001"_s);
}

void TestDomainListModel::emptyBatchSignalsNothing()
{
    DomainListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // An empty batch sends no rowsInserted at all, not even an empty range.
    model.appendRows(QStringList());
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.count(), 0);
}

void TestDomainListModel::writeCellsOfOneRow()
{
    DomainListModel model;
    model.appendRows({u"a.com"_s, u"b.com"_s});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Each setCell sends its own dataChanged, so three writes give three signals.
    model.setCell(2, Column::zt, u"查询中");
    model.setCell(2, Column::bei, u" 京ICP备12345678号-1");
    model.setCell(2, Column::zt, u"查询完毕");
    QCOMPARE(model.cell(2, Column::bei), u" 京ICP备12345678号-1"_s);
    QCOMPARE(model.cell(2, Column::zt), u"查询完毕"_s);
    QCOMPARE(model.cell(2, Column::ym), u"b.com"_s);
    QVERIFY(model.cell(1, Column::bei).isEmpty());
    QCOMPARE(changed.count(), 3);
    // Exactly the written cell is reported.
    const auto last = changed.last();
    // The last write went to zt of position 2, which is index row 1, column 3. Top-left and
    // bottom-right are that single cell.
    QCOMPARE(last.at(0).toModelIndex(), model.index(1, 3));
    QCOMPARE(last.at(1).toModelIndex(), model.index(1, 3));
    // Writing an empty text empties the cell and keeps the others.
    model.setCell(2, Column::bei, u"");
    QVERIFY(model.cell(2, Column::bei).isEmpty());
    QCOMPARE(model.cell(2, Column::zt), u"查询完毕"_s);
}

void TestDomainListModel::numberCannotBeWritten()
{
    DomainListModel model;
    model.AppendRow(u"a.com");
    // A write to the number column is ignored, because the number always follows the position.
    model.setCell(1, Column::bh, u"99");
    QCOMPARE(model.cell(1, Column::bh), u"1"_s);
    // A position beyond the last row is ignored and does not create rows.
    model.setCell(5, Column::bei, u"x");
    QCOMPARE(model.count(), 1);
}

void TestDomainListModel::removeRenumbersTheRest()
{
    // No QAbstractItemModelTester here: it expects the rows after a removal to show the data
    // they had before, and their numbers are meant to change.
    DomainListModel model;
    model.appendRows({u"r1"_s, u"r2"_s, u"r3"_s, u"r4"_s, u"r5"_s});
    model.setCell(3, Column::bei, u"B3");
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Removing position 2 (r2) moves r3, r4 and r5 up one place. B3 goes with r3 to position 2.
    model.removeRowAt(2);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.count(), 4);
    const QStringList expected = {u"r1"_s, u"r3"_s, u"r4"_s, u"r5"_s};
    for (int p = 1; p <= 4; ++p) {
        QCOMPARE(model.cell(p, Column::bh), QString::number(p));
        QCOMPARE(model.cell(p, Column::ym), expected.at(p - 1));
    }
    QCOMPARE(model.cell(2, Column::bei), u"B3"_s);
    // The views learn that the numbers of the rows after the removed one changed.
    QCOMPARE(changed.count(), 1);
    // The range covers index rows 1 to 3 of column 0, which are the numbers of the three rows that
    // moved up.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(3, 0));

    // Removing r5 at position 4 and then r1 at position 1 leaves r3 and r4, numbered 1 and 2.
    model.removeRowAt(4);
    model.removeRowAt(1);
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.cell(1, Column::ym), u"r3"_s);
    QCOMPARE(model.cell(2, Column::bh), u"2"_s);
}

void TestDomainListModel::removeKeepsEveryOtherRow_data()
{
    QTest::addColumn<int>("position");

    QTest::newRow("first row") << 1;
    QTest::newRow("typed row among imported ones") << 2;
    QTest::newRow("imported row with a result") << 4;
    QTest::newRow("empty imported row") << 5;
    QTest::newRow("middle of the long tail") << 40;
    QTest::newRow("last row") << 105;
}

void TestDomainListModel::removeKeepsEveryOtherRow()
{
    // Rows of every kind (typed, placed by an import, written after the import, empty) around
    // the removed one: each of the others keeps its cells and its storage, and the removed
    // one's copy outlives the removal.
    QFETCH(int, position);
    DomainListModel model;
    // Three CRLF-ended lines, the last of them empty, then 100 LF-ended lines. With the two typed
    // rows this gives 2 + 3 + 100 = 105 rows, and the empty line becomes position 5.
    QByteArray text = "a.com\r\n\xe4\xb8\xad.cn\r\n\r\n"_ba;
    for (int i = 0; i < 100; ++i)
        text += "tail" + QByteArray::number(i) + ".com\n";
    model.AppendRow(u"first.com");
    model.AppendRow(u"typed.com");
    model.appendUtf8Rows(ImportLines(text));
    QCOMPARE(model.count(), 105);
    model.setCell(4, Column::bei, u"京ICP备1号");
    model.setCell(105, Column::zt, u"查询完毕");

    QList<QStringList> before;
    for (int p = 1; p <= model.count(); ++p)
        before.append(
            {model.cell(p, Column::ym), model.cell(p, Column::bei), model.cell(p, Column::zt)});
    // The copy is taken before the removal so it can be checked after clear().
    const DomainRow removedCopy = model.row(position);
    const QStringList removedCells = before.at(position - 1);

    model.removeRowAt(position);
    before.removeAt(position - 1);
    QCOMPARE(model.count(), 104);
    for (int p = 1; p <= model.count(); ++p) {
        QCOMPARE(model.cell(p, Column::bh), QString::number(p));
        const QStringList cells = {model.cell(p, Column::ym), model.cell(p, Column::bei),
                                   model.cell(p, Column::zt)};
        QCOMPARE(cells, before.at(p - 1));
    }

    // The rows that moved up can still be written, and the list emptied and filled again.
    const int moved = std::min(position, model.count());
    model.setCell(moved, Column::bei, u"x");
    QCOMPARE(model.cell(moved, Column::ym), before.at(moved - 1).at(0));
    QCOMPARE(model.cell(moved, Column::bei), u"x"_s);
    model.clear();
    const QStringList copyCells = {removedCopy.text(Column::ym), removedCopy.text(Column::bei),
                                   removedCopy.text(Column::zt)};
    QCOMPARE(copyCells, removedCells);
    QCOMPARE(model.count(), 0);
    // An import after clear() starts again at position 1.
    model.appendUtf8Rows(ImportLines("again"_ba));
    QCOMPARE(model.cell(1, Column::ym), u"again"_s);
}

void TestDomainListModel::removeOutOfRangeChangesNothing()
{
    DomainListModel model;
    model.AppendRow(u"only");
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Positions 0 and count() + 1 are both out of range. They are ignored without a signal.
    model.removeRowAt(0);
    model.removeRowAt(2);
    QCOMPARE(removed.count(), 0);
    model.removeRowAt(1);
    QCOMPARE(model.count(), 0);
    QCOMPARE(removed.count(), 1);
}

void TestDomainListModel::clearThenAppendStartsAtOne()
{
    DomainListModel model;
    QAbstractItemModelTester tester(&model);
    model.appendRows({u"a"_s, u"b"_s, u"c"_s});
    // clear() sends one modelReset rather than a removal.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.clear();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.count(), 0);
    model.AppendRow(u"new.com");
    QCOMPARE(model.cell(1, Column::bh), u"1"_s);
    QCOMPARE(model.cell(1, Column::ym), u"new.com"_s);
}

void TestDomainListModel::rowSurvivesCopyAndLongText()
{
    // 100000 characters make sure a long text survives being copied.
    const QString longText(100000, u'域');
    DomainRow row(longText);
    row.setText(Column::bei, u"B");
    DomainRow copy = row;
    // The write to the original does not reach the copy, so the copy holds its own text.
    row.setText(Column::ym, u"changed");
    QCOMPARE(copy.text(Column::ym), longText);
    QCOMPARE(copy.text(Column::bei), u"B"_s);
    QCOMPARE(row.text(Column::ym), u"changed"_s);
    // A DomainRow on its own has an empty number cell. The number comes from the model, by
    // position.
    QVERIFY(row.text(Column::bh).isEmpty());
    // Writing a cell with its own current text keeps it.
    row.setText(Column::bei, row.text(Column::bei));
    QCOMPARE(row.text(Column::bei), u"B"_s);
}

void TestDomainListModel::shownTextIsTheStartOfALongCell_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // data() shows at most 1000 UTF-16 units of a cell, while cell() still returns the whole text.
    const QString ascii = QString(5000, u'a');
    QTest::newRow("short text whole") << u"中文.com"_s << u"中文.com"_s;
    QTest::newRow("exactly the limit") << ascii.left(1000) << ascii.left(1000);
    QTest::newRow("long ascii") << ascii << ascii.left(1000);
    const QString chinese = QString(5000, QChar(0x4e2d));
    QTest::newRow("long chinese") << chinese << chinese.left(1000);
    // Four bytes of UTF-8 each, two UTF-16 units each; a pair is never cut in half.
    const QString pairs = u"😀"_s.repeated(3000);
    QTest::newRow("long surrogate pairs") << pairs << pairs.left(1000);
    // With the leading "a", unit 999 (0-based) is the first half of a pair. Cutting at 1000 units
    // would split that pair, so only 999 units are shown.
    const QString odd = u"a"_s + pairs;
    QTest::newRow("surrogate pair at the limit") << odd << odd.left(999);
}

void TestDomainListModel::shownTextIsTheStartOfALongCell()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    DomainListModel model;
    model.AppendRow(text);
    model.setCell(1, Column::bei, text);
    // Index column 1 is ym and index column 2 is bei. Both are capped the same way.
    QCOMPARE(model.data(model.index(0, 1)).toString(), shown);
    QCOMPARE(model.data(model.index(0, 2)).toString(), shown);
    QCOMPARE(model.cell(1, Column::ym), text);
    QCOMPARE(model.cell(1, Column::bei), text);
}

void TestDomainListModel::cellsOfEveryLength_data()
{
    QTest::addColumn<int>("domainBytes");
    QTest::addColumn<int>("numberBytes");
    QTest::addColumn<int>("statusBytes");

    // The lengths are kept in groups of seven bits: the sizes around each step.
    QTest::newRow("all empty") << 0 << 0 << 0;
    QTest::newRow("one byte each") << 1 << 1 << 1;
    // 127 is the largest length that fits one seven-bit group and 128 the smallest that needs two.
    // 16383 (2^14 − 1) and 16384 mark the step from two groups to three.
    QTest::newRow("largest one-byte length") << 127 << 0 << 127;
    QTest::newRow("smallest two-byte length") << 128 << 128 << 0;
    QTest::newRow("largest two-byte length") << 16383 << 1 << 16383;
    QTest::newRow("smallest three-byte length") << 0 << 16384 << 16384;
    // 200000 needs three groups, between two short cells.
    QTest::newRow("mixed") << 15 << 200000 << 12;
}

void TestDomainListModel::cellsOfEveryLength()
{
    QFETCH(int, domainBytes);
    QFETCH(int, numberBytes);
    QFETCH(int, statusBytes);
    const QString domain(domainBytes, u'd');
    const QString number(numberBytes, u'n');
    const QString status(statusBytes, u's');

    DomainListModel model;
    model.AppendRow(domain);
    model.setCell(1, Column::bei, number);
    model.setCell(1, Column::zt, status);
    QCOMPARE(model.cell(1, Column::ym), domain);
    QCOMPARE(model.cell(1, Column::bei), number);
    QCOMPARE(model.cell(1, Column::zt), status);
    // Rewriting the middle cell moves the one after it and keeps the one before.
    model.setCell(1, Column::bei, u"京ICP备1号");
    QCOMPARE(model.cell(1, Column::ym), domain);
    QCOMPARE(model.cell(1, Column::bei), u"京ICP备1号"_s);
    QCOMPARE(model.cell(1, Column::zt), status);
}

void TestDomainListModel::importedRowsLiveInTheListsStorage()
{
    // An import's rows are placed in storage of the list; each must still behave as a row of
    // its own when written, copied, removed or cleared.
    const QByteArray text = "a.com\r\n\r\n\xe4\xb8\xad\xe6\x96\x87.cn\r\nodd\r\n"_ba;
    DomainListModel model;
    model.AppendRow(u"typed.com");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.appendUtf8Rows(ImportLines(text));
    // The whole import is reported as a single rowsInserted.
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.count(), 5);
    QCOMPARE(model.cell(2, Column::ym), u"a.com"_s);
    QVERIFY(model.cell(3, Column::ym).isEmpty());
    QCOMPARE(model.cell(4, Column::ym), u"中文.cn"_s);
    QCOMPARE(model.cell(5, Column::ym), u"odd"_s);

    // The copy is taken before the write, so it must keep the empty bei while the list shows the
    // new one.
    const DomainRow copy = model.row(4);
    model.setCell(4, Column::bei, u"京ICP备1号");
    QCOMPARE(model.cell(4, Column::ym), u"中文.cn"_s);
    QCOMPARE(model.cell(4, Column::bei), u"京ICP备1号"_s);
    QCOMPARE(copy.text(Column::ym), u"中文.cn"_s);
    QVERIFY(copy.text(Column::bei).isEmpty());

    // Removing position 2 moves "odd" from position 5 to position 4.
    model.removeRowAt(2);
    QCOMPARE(model.cell(4, Column::ym), u"odd"_s);
    model.clear();
    // The copy owns its block and outlives the list's storage.
    QCOMPARE(copy.text(Column::ym), u"中文.cn"_s);
    // A final lone CR is not part of the line, so "again\r" gives the row "again".
    model.appendUtf8Rows(ImportLines("again\r"_ba));
    QCOMPARE(model.cell(1, Column::ym), u"again"_s);
}

QTEST_GUILESS_MAIN(TestDomainListModel)
#include "tst_domainlistmodel.moc"
