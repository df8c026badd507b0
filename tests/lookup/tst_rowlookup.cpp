/*
 * Drives RowLookup against local test servers and checks what it writes into a DomainListModel and
 * which request line it sends. Each test builds a list, a PageFetcher and a RowLookup bound to a
 * host and a predicate, calls QueryRow once, then inspects the model at once, because the call
 * returns only after the page has been handled. Rows given to QueryRow and cell count from 1,
 * while the model's QModelIndex rows count from 0.
 */
#include "LookupSite.h"
#include "RequestLineServer.h"

#include "domains/DomainListModel.h"
#include "lookup/PageFetcher.h"
#include "lookup/RowLookup.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRowLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesNumberThenStatus();
    void leavesRowsOfAGoneWindowAlone();
    void lookupAddress();
    void asksForTheRowAsItIs_data();
    void asksForTheRowAsItIs();
};

void TestRowLookup::writesNumberThenStatus()
{
    LookupSite site;
    DomainListModel list;
    list.appendRows({u"a.example"_s, u"b.example"_s});
    PageFetcher fetcher;
    const RowLookup lookup(list, fetcher, site.host(), [] { return false; });
    QSignalSpy spy(&list, &DomainListModel::dataChanged);

    // Row 2 is b.example, so every dataChanged must report model row 1, and a.example must stay
    // untouched.
    lookup.QueryRow(2);

    QList<int> written;
    for (const QList<QVariant> &call : spy) {
        const auto changed = call.at(0).value<QModelIndex>();
        QCOMPARE(changed.row(), 1);
        written.append(changed.column());
    }
    // Column::zt is written before the fetch and again after Column::bei, which gives three
    // signals in this order.
    QCOMPARE(written, (QList<int>{int(Column::zt), int(Column::bei), int(Column::zt)}));
    QCOMPARE(list.cell(2, Column::bei), LookupSite::numberFor(u"b.example"_s, 1));
    QCOMPARE(list.cell(2, Column::zt), u"查询完毕"_s);
    QCOMPARE(list.cell(1, Column::zt), QString());
}

void TestRowLookup::leavesRowsOfAGoneWindowAlone()
{
    LookupSite site;
    DomainListModel list;
    list.appendRows({u"a.example"_s});
    list.setCell(1, Column::bei, u"旧号"_s);
    PageFetcher fetcher;
    // The window went away while the page was on its way; the page itself arrived whole.
    const RowLookup lookup(list, fetcher, site.host(), [] { return true; });

    // With the predicate returning true the request still goes out once, but only the first
    // Column::zt write reaches the row, so the earlier Column::bei value survives.
    lookup.QueryRow(1);

    QCOMPARE(site.asked(), QStringList{u"a.example"_s});
    QCOMPARE(list.cell(1, Column::bei), u"旧号"_s);
    QCOMPARE(list.cell(1, Column::zt), u"查询中"_s);
}

void TestRowLookup::lookupAddress()
{
    const QString host = u"lookup.test:8080"_s;
    // The domain is appended exactly as given, with no trimming and no case change, and an empty
    // domain leaves the path ending at /search/.
    QCOMPARE(RowLookup::lookupAddress(host, u"Ab.Example "),
             u"http://lookup.test:8080/search/Ab.Example "_s);
    QCOMPARE(RowLookup::lookupAddress(host, u""), u"http://lookup.test:8080/search/"_s);
}

void TestRowLookup::asksForTheRowAsItIs_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QByteArray>("target");

    // Each row pairs a domain with the exact request target. The characters #, space and tab and
    // any UTF-8 bytes are percent-encoded, while dot segments, an existing %41 and ? pass through
    // unchanged.
    QTest::newRow("a#b") << u"a#b"_s << QByteArray("/search/a%23b");
    QTest::newRow("../x") << u"../x"_s << QByteArray("/search/../x");
    QTest::newRow("./x") << u"./x"_s << QByteArray("/search/./x");
    QTest::newRow("a%41b") << u"a%41b"_s << QByteArray("/search/a%41b");
    QTest::newRow("a b") << u"a b"_s << QByteArray("/search/a%20b");
    QTest::newRow("例子.cn") << u"例子.cn"_s << QByteArray("/search/%E4%BE%8B%E5%AD%90.cn");
    QTest::newRow("a?b") << u"a?b"_s << QByteArray("/search/a?b");
    QTest::newRow("tab inside") << u"a\tb"_s << QByteArray("/search/a%09b");
}

void TestRowLookup::asksForTheRowAsItIs()
{
    QFETCH(QString, domain);
    QFETCH(QByteArray, target);
    RequestLineServer server(u"<p>未备案</p>"_s.toUtf8());
    DomainListModel list;
    list.appendRows({domain});
    PageFetcher fetcher;
    const RowLookup lookup(list, fetcher, server.host(), [] { return false; });

    lookup.QueryRow(1);

    // Exactly one request is made, and the text of the server's paragraph lands in Column::bei.
    QCOMPARE(server.requestLines(), QList<QByteArray>{"GET " + target + " HTTP/1.1"});
    QCOMPARE(list.cell(1, Column::bei), u"未备案"_s);
    QCOMPARE(list.cell(1, Column::zt), u"查询完毕"_s);
}

QTEST_GUILESS_MAIN(TestRowLookup)
#include "tst_rowlookup.moc"
