/*
 * Data-driven test of CheckDomain, whose rows show it working as a case-sensitive search for
 * certain fragments anywhere in the text, with no trimming and no need for a dot or label
 * boundary. fragments_data() lists each text with whether CheckDomain must return true, and
 * fragments() fetches the pair and compares.
 */
#include "domains/CheckDomain.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCheckDomain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fragments_data();
    void fragments();
};

void TestCheckDomain::fragments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("com") << u"example.com"_s << true;
    QTest::newRow("net") << u"example.net"_s << true;
    QTest::newRow("org") << u"example.org"_s << true;
    QTest::newRow("cn at the end") << u"example.cn"_s << true;
    QTest::newRow("info") << u"example.info"_s << true;
    QTest::newRow("hk alone") << u"hk"_s << true;
    // "home.test" passes only because "me" sits inside "home", so a fragment counts even in the
    // middle of a word.
    QTest::newRow("me inside a word") << u"home.test"_s << true;
    QTest::newRow("cc inside a word") << u"access.test"_s << true;
    QTest::newRow("fragment at the start, no dot") << u"comfort"_s << true;
    QTest::newRow("no fragment") << u"shop.test"_s << false;
    // Upper case is not folded, so neither "COM" nor "Com" matches.
    QTest::newRow("upper case is not folded") << u"EXAMPLE.COM"_s << false;
    QTest::newRow("mixed case fragment") << u"example.Com"_s << false;
    // The blanks around the text are left in place and do not stop the fragment from matching.
    QTest::newRow("blanks around are kept and allowed") << u" example.com "_s << true;
    QTest::newRow("blanks only") << u"   "_s << false;
    // A null QString, with no characters to search, is rejected.
    QTest::newRow("empty") << QString() << false;
    // The blank inside "c om" breaks the fragment, because only unbroken characters match.
    QTest::newRow("fragment split by a blank") << u"c om"_s << false;
    QTest::newRow("Chinese with fragment") << u"中文.cn"_s << true;
    QTest::newRow("Chinese only") << u"中文域名"_s << false;
}

void TestCheckDomain::fragments()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(CheckDomain(text), accepted);
}

QTEST_GUILESS_MAIN(TestCheckDomain)
#include "tst_checkdomain.moc"
