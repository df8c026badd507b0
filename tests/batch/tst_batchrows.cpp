// The cleaning of a batch run's input, and the progress line's words when the site slows it.
#include "batch/BatchRows.h"
#include "batch/BatchTexts.h"
#include "domains/ImportReader.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Registers InvalidReason with the meta-type system so it can serve as a QTest data column and be
// read back with QFETCH in hostOf.
Q_DECLARE_METATYPE(InvalidReason)

class TestBatchRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostOf_data();
    void hostOf();
    void rowsKeepTheirPlaces();
    void spellingsOfOneDomain_data();
    void spellingsOfOneDomain();
    void progressSaysTheSiteSlowedTheRun();
};

// Each row gives a line, the text hostOf should leave in its out-parameter, and the reason it
// should return. Rows with a reason other than None show that the trimmed line stays in the
// out-parameter, so a refused row can still be shown as written.
void TestBatchRows::hostOf_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("host");
    QTest::addColumn<InvalidReason>("reason");
    using R = InvalidReason;

    QTest::newRow("plain") << u"a.example"_s << u"a.example"_s << R::None;
    QTest::newRow("blanks around") << u" \ta.example \u3000"_s << u"a.example"_s << R::None;
    // hostOf keeps letter case. Spellings that differ only in case are joined later by
    // BatchRows::read, as spellingsOfOneDomain shows.
    QTest::newRow("case kept") << u"WWW.Example.COM"_s << u"WWW.Example.COM"_s << R::None;
    QTest::newRow("web address") << u"http://www.example.com/a?b#c"_s << u"www.example.com"_s
                                 << R::None;
    // With a scheme present, the user, password and port are dropped along with the path.
    QTest::newRow("user and port")
        << u"https://me:pw@b.example:8443/"_s << u"b.example"_s << R::None;
    QTest::newRow("Chinese name") << u"例子.中国"_s << u"例子.中国"_s << R::None;
    QTest::newRow("underscore and hyphen")
        << u"_dmarc.a-b.example"_s << u"_dmarc.a-b.example"_s << R::None;
    QTest::newRow("blank inside") << u"a b.example"_s << u"a b.example"_s << R::BlankInside;
    QTest::newRow("comma") << u"a,b.example"_s << u"a,b.example"_s << R::BadCharacter;
    // Without a scheme the slash is not read as the start of a path, so the whole line counts as
    // the host and fails on that character.
    QTest::newRow("path without a scheme")
        << u"a.example/x"_s << u"a.example/x"_s << R::BadCharacter;
    QTest::newRow("leading dot") << u".a.example"_s << u".a.example"_s << R::EmptyLabel;
    QTest::newRow("two dots") << u"a..example"_s << u"a..example"_s << R::EmptyLabel;
    // Here the address has a scheme but no host. The out-parameter is left empty rather than
    // holding the line, and the empty name is reported as an empty label.
    QTest::newRow("web address without a host") << u"http:///x"_s << QString() << R::EmptyLabel;
    // 250 letters plus ".com" make 254 characters, and hostOf gives the length reason for it.
    QTest::newRow("too long") << QString(250, u'a') + u".com"_s << QString(250, u'a') + u".com"_s
                              << R::TooLong;
}

// A row passes only when both the returned reason and the text written into found match.
void TestBatchRows::hostOf()
{
    QFETCH(QString, line);
    QFETCH(QString, host);
    QFETCH(InvalidReason, reason);
    QString found;
    QCOMPARE(BatchRows::hostOf(line, found), reason);
    QCOMPARE(found, host);
}

void TestBatchRows::rowsKeepTheirPlaces()
{
    // Seven lines: a.example, empty, blanks, "b c", an address of a.example, b.example, a.example.
    // The two blank lines get no place, which leaves five places numbered from 1.
    const QByteArray text =
        u"a.example\n\n  \nb c\nhttp://a.example/x\nb.example\na.example\n"_s.toUtf8();
    BatchRows rows;
    QVERIFY(rows.read(ImportLines(text)));

    // Blank lines have no place; every other line has one, in order.
    QCOMPARE(rows.count(), 5);
    // skipped counts the two blank lines. invalid counts "b c". merged counts places 3 and 5,
    // which repeat a.example.
    QCOMPARE(rows.skipped(), 2);
    QCOMPARE(rows.invalid(), 1);
    QCOMPARE(rows.merged(), 2);
    QCOMPARE(rows.domain(2), "b c");
    // An invalid place has asked position 0, so it is never sent to the site.
    QCOMPARE(rows.askedPosition(2), 0);
    QCOMPARE(rows.invalidReason(2), InvalidReason::BlankInside);
    // A domain is asked once: its places share one row of the list asked.
    QCOMPARE(rows.askedCount(), 2);
    QCOMPARE(rows.askedPosition(1), rows.askedPosition(3));
    QCOMPARE(rows.askedPosition(1), rows.askedPosition(5));
    // Place 3 shows the host taken from the web address, not the line as typed.
    QCOMPARE(rows.domain(3), "a.example");
    // askedDomain maps a position in the asked list back to its domain; here place 4 leads to
    // b.example.
    QCOMPARE(rows.askedDomain(rows.askedPosition(4)), "b.example");
}

void TestBatchRows::spellingsOfOneDomain_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<QByteArray>("written"); // at every place

    // Three case spellings join into one domain, and every place shows the first spelling,
    // Example.COM.
    QTest::newRow("case") << u"Example.COM\nexample.com\nEXAMPLE.com\n"_s << 1
                          << QByteArray("Example.COM");
    QTest::newRow("trailing dot") << u"a.com.\na.com\n"_s << 1 << QByteArray("a.com.");
    // The host from the address differs in both case and trailing dot, yet it joins a.com, and the
    // earlier spelling a.com wins.
    QTest::newRow("both, through a web address")
        << u"a.com\nhttp://A.COM./x\n"_s << 1 << QByteArray("a.com");
    QTest::newRow("other names stay apart") << u"a.com\na.co\nb.com\n"_s << 3 << QByteArray();
    // The same letters with the dot in another place are two names, so both are asked.
    QTest::newRow("a dot inside is no trailing dot") << u"ab.com\na.bcom\n"_s << 2 << QByteArray();
}

void TestBatchRows::spellingsOfOneDomain()
{
    QFETCH(QString, list);
    QFETCH(int, distinct);
    QFETCH(QByteArray, written);
    const QByteArray text = list.toUtf8();
    BatchRows rows;
    QVERIFY(rows.read(ImportLines(text)));
    QCOMPARE(rows.askedCount(), distinct);
    // Each place after the first of its domain counts as merged. For the case row that is 3 - 1 =
    // 2.
    QCOMPARE(rows.merged(), rows.count() - distinct);
    // The first spelling is the one asked, and the one each place shows.
    if (!written.isEmpty()) {
        for (int row = 1; row <= rows.count(); ++row)
            QCOMPARE(rows.domain(row), written);
    }
}

void TestBatchRows::progressSaysTheSiteSlowedTheRun()
{
    // With empty options the text has no words about the site slowing the run.
    const QString calm = BatchTexts::progress(10, 40, 2.0, 15, 1, {});
    QVERIFY2(!calm.contains(u"放慢"_s), qPrintable(calm));
    // With slowedBySite set, spacingMs 2000 is shown as a 2.0-second request interval and waitMs
    // 3000 as a 3-second wait before continuing.
    const QString slowed = BatchTexts::progress(
        10, 40, 0.5, 60, 1, {.slowedBySite = true, .spacingMs = 2000, .waitMs = 3000});
    QVERIFY2(slowed.contains(u"网站要求放慢，请求间隔 2.0 秒"_s), qPrintable(slowed));
    QVERIFY2(slowed.contains(u"3秒后继续"_s), qPrintable(slowed));
}

QTEST_GUILESS_MAIN(TestBatchRows)
#include "tst_batchrows.moc"
