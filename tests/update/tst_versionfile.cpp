/*
 * Checks VersionFile::judge and versionValue against update-server bodies in one data-driven test.
 * The rows fix the rules. The value follows the first "duda:" key, which is matched
 * case-sensitively, and runs up to the next "|". V1.1 is Current, and any other value, lower or
 * only differing in case, is Newer. A key without a usable value is Newer with an empty version,
 * and a body without the key is Failed.
 */
#include "update/VersionFile.h"

#include <QTest>

using namespace Qt::StringLiterals;
using VersionFile::Verdict;

// Registers the enum so it can serve as a data column for QFETCH.
Q_DECLARE_METATYPE(Verdict::Kind)

class TestVersionFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void judge_data();
    void judge();
};

void TestVersionFile::judge_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<Verdict::Kind>("kind");
    QTest::addColumn<QString>("version");

    QTest::newRow("this version") << u"duda:V1.1|"_s << Verdict::Current << u"V1.1"_s;
    QTest::newRow("text around the entry")
        << u"版本信息 duda:V1.1| 其余内容"_s << Verdict::Current << u"V1.1"_s;
    QTest::newRow("file ending in a line break")
        << u"duda:V1.1|\r\n"_s << Verdict::Current << u"V1.1"_s;
    QTest::newRow("only the first entry counts")
        << u"duda:V1.1|duda:V1.2|"_s << Verdict::Current << u"V1.1"_s;
    QTest::newRow("higher version") << u"duda:V1.2|"_s << Verdict::Newer << u"V1.2"_s;
    QTest::newRow("lower version is another version too")
        << u"duda:V1.0|"_s << Verdict::Newer << u"V1.0"_s;
    QTest::newRow("case differs") << u"duda:v1.1|"_s << Verdict::Newer << u"v1.1"_s;
    QTest::newRow("blank after the key") << u"duda: V1.1|"_s << Verdict::Newer << u" V1.1"_s;
    QTest::newRow("no terminator") << u"duda:V1.1"_s << Verdict::Newer << QString();
    QTest::newRow("terminator only after the next key")
        << u"duda:V1.1duda:|"_s << Verdict::Newer << QString();
    QTest::newRow("second key straight after the first")
        << u"duda:duda:V1.1|"_s << Verdict::Newer << QString();
    QTest::newRow("empty value") << u"duda:|"_s << Verdict::Newer << QString();
    QTest::newRow("cut at the first terminator") << u"duda:V1|1|"_s << Verdict::Newer << u"V1"_s;
    QTest::newRow("empty answer") << QString() << Verdict::Failed << QString();
    QTest::newRow("error page without the key")
        << u"<html><body>404 Not Found</body></html>"_s << Verdict::Failed << QString();
    QTest::newRow("key in another case is no key")
        << u"DUDA:V1.1|"_s << Verdict::Failed << QString();
    QTest::newRow("blank answer") << u" \r\n"_s << Verdict::Failed << QString();
}

void TestVersionFile::judge()
{
    QFETCH(QString, body);
    QFETCH(Verdict::Kind, kind);
    QFETCH(QString, version);

    const Verdict verdict = VersionFile::judge(body);
    QCOMPARE(verdict.kind, kind);
    QCOMPARE(verdict.version, version);
    // versionValue must give the same text as the verdict, including an empty one where no value
    // was usable.
    QCOMPARE(VersionFile::versionValue(body), version);
}

QTEST_MAIN(TestVersionFile)
#include "tst_versionfile.moc"
