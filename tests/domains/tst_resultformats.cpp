// The csv and JSON-lines encodings of the list's rows.
#include "domains/DomainListModel.h"
#include "domains/ResultFormats.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Row
{
    QString domain;
    QString number;
    QString status;
};

void fill(DomainListModel &list, const QList<Row> &rows)
{
    for (const Row &row : rows) {
        list.AppendRow(row.domain);
        list.setCell(list.count(), Column::bei, row.number);
        list.setCell(list.count(), Column::zt, row.status);
    }
}

const QByteArray kUnasked = u"查询中"_s.toUtf8();

} // namespace

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Row>)

class TestResultFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void csvHeaderNamesTheColumns();
    void csvRows_data();
    void csvRows();
    void jsonlRowsParseBack_data();
    void jsonlRowsParseBack();
    void rangeOnly();
};

void TestResultFormats::csvHeaderNamesTheColumns()
{
    QCOMPARE(ResultFormats::csvHeader(), u"编号,域名,备案号,查询状态\r\n"_s.toUtf8());
}

void TestResultFormats::csvRows_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QList<Row>{{u"a.com"_s, u"京ICP备1号"_s, u"查询完毕"_s}}
                           << u"1,a.com,京ICP备1号,查询完毕\r\n"_s;
    QTest::newRow("never asked shows the waiting status")
        << QList<Row>{{u"a.com"_s, {}, {}}} << u"1,a.com,,查询中\r\n"_s;
    QTest::newRow("comma, quote and line break are quoted")
        << QList<Row>{{u"a.com"_s, u"x,\"y\"\nz"_s, u"查询完毕"_s}}
        << u"1,a.com,\"x,\"\"y\"\"\nz\",查询完毕\r\n"_s;
    QTest::newRow("positions count from one")
        << QList<Row>{{u"a.com"_s, {}, u"查询错误"_s}, {u"b.com"_s, u"未备案"_s, u"查询完毕"_s}}
        << u"1,a.com,,查询错误\r\n2,b.com,未备案,查询完毕\r\n"_s;
}

void TestResultFormats::csvRows()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QString, expected);
    DomainListModel list;
    fill(list, rows);
    QCOMPARE(QString::fromUtf8(ResultFormats::csvRows(list, 1, list.count(), kUnasked)), expected);
}

void TestResultFormats::jsonlRowsParseBack_data()
{
    QTest::addColumn<Row>("row");
    QTest::newRow("chinese number") << Row{u"a.com"_s, u"京ICP备1号"_s, u"查询完毕"_s};
    QTest::newRow("never asked") << Row{u"b.com"_s, {}, {}};
    QTest::newRow("quotes, backslash, controls")
        << Row{u"c.com"_s, u"\"\\\t\r\n\x01"_s, u"查询错误"_s};
}

void TestResultFormats::jsonlRowsParseBack()
{
    QFETCH(Row, row);
    DomainListModel list;
    fill(list, {row});
    const QByteArray line = ResultFormats::jsonlRows(list, 1, 1, kUnasked);
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.keys().size(), 4);
    QCOMPARE(object.value(u"编号"_s).toInt(), 1);
    QCOMPARE(object.value(u"域名"_s).toString(), row.domain);
    QCOMPARE(object.value(u"备案号"_s).toString(), row.number);
    QCOMPARE(object.value(u"查询状态"_s).toString(),
             row.status.isEmpty() ? QString::fromUtf8(kUnasked) : row.status);
}

void TestResultFormats::rangeOnly()
{
    DomainListModel list;
    fill(list, {{u"a.com"_s, {}, {}}, {u"b.com"_s, {}, {}}, {u"c.com"_s, {}, {}}});
    QCOMPARE(ResultFormats::csvRows(list, 2, 2, kUnasked), u"2,b.com,,查询中\r\n"_s.toUtf8());
    QCOMPARE(ResultFormats::jsonlRows(list, 3, 2, kUnasked), QByteArray());
}

QTEST_GUILESS_MAIN(TestResultFormats)
#include "tst_resultformats.moc"
