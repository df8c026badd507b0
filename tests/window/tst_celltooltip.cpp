// The whole text of a cell that its column cuts off, shown when the pointer rests on it.
#include "domains/Columns.h"
#include "domains/DomainListModel.h"
#include "window/ListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace {

// Long enough to be cut off at 120 pixels but not at 600; it becomes row 2 in every case.
const QString kLong = u"a-domain-name-far-too-long-for-its-column.example"_s;

} // namespace

class TestCellToolTip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void restingOnACell_data();
    void restingOnACell();
};

void TestCellToolTip::init()
{
    // The tooltip is global: without hiding it and waiting, a tip shown by the previous data row
    // would pass this row's visibility check.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestCellToolTip::restingOnACell_data()
{
    QTest::addColumn<int>("domainWidth");
    QTest::addColumn<int>("row"); // 1-based; 0: below the rows
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("tip"); // empty: none

    // With the column at 120 pixels, row 2's text is cut off, so the tip is the whole domain. Row
    // 1's short a.cn fits and shows no tip.
    QTest::newRow("domain cut off") << 120 << 2 << int(Column::ym) << kLong;
    QTest::newRow("domain that fits") << 120 << 1 << int(Column::ym) << QString();
    QTest::newRow("long domain in a wide column") << 600 << 2 << int(Column::ym) << QString();
    // The number column is always sized to 60 pixels below, which cuts off row 2's number.
    QTest::newRow("number cut off") << 120 << 2 << int(Column::bei) << u"京ICP备12345678号-1"_s;
    QTest::newRow("below the rows") << 120 << 0 << int(Column::ym) << QString();
}

void TestCellToolTip::restingOnACell()
{
    QFETCH(int, domainWidth);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, tip);

    DomainListModel model;
    model.appendRows({u"a.cn"_s, kLong});
    // setCell takes a 1-based row, so this fills the number cell of kLong's row.
    model.setCell(2, Column::bei, u"京ICP备12345678号-1"_s);
    ListView list;
    list.setModel(&model);
    list.resize(800, 300);
    list.header()->resizeSection(int(Column::ym), domainWidth);
    list.header()->resizeSection(int(Column::bei), 60);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const QPoint pos =
        row > 0 ? list.visualRect(model.index(row - 1, column)).center()
                : QPoint(list.columnViewportPosition(column) + 5, list.viewport()->height() - 5);
    QHelpEvent event(QEvent::ToolTip, pos, list.viewport()->mapToGlobal(pos));
    // The tooltip event is sent straight to the viewport, so the tip is shown or not before the
    // check, with no hover delay involved.
    QApplication::sendEvent(list.viewport(), &event);

    QCOMPARE(QToolTip::isVisible(), !tip.isEmpty());
    if (!tip.isEmpty())
        QCOMPARE(QToolTip::text(), tip);
    // What the list shows is unchanged: the cell keeps its own text and carries no tooltip.
    if (row > 0)
        QCOMPARE(model.index(row - 1, column).data(Qt::ToolTipRole), QVariant());
}

QTEST_MAIN(TestCellToolTip)
#include "tst_celltooltip.moc"
