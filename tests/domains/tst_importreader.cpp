#include "domains/ImportReader.h"

#include <QDir>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

using namespace Qt::StringLiterals;

namespace {
QStringList texts(const QList<QByteArrayView> &lines)
{
    QStringList result;
    for (QByteArrayView line : lines) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        result.append(utf8.decode(line));
    }
    return result;
}
} // namespace

class TestImportReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void fileLines_data();
    void fileLines();
    void unreadableFile();
};

void TestImportReader::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty text") << QString() << QStringList();
    QTest::newRow("one line, no line end") << u"a.com"_s << QStringList{u"a.com"_s};
    QTest::newRow("cr lf") << u"a.com\r\nb.com"_s << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("lone cr") << u"a.com\rb.com"_s << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("lone lf stays in the line")
        << u"a.com\nb.com\n"_s << QStringList{u"a.com\nb.com\n"_s};
    QTest::newRow("lf cr is a line end after the lf")
        << u"a\n\rb"_s << QStringList{u"a\n"_s, u"b"_s};
    QTest::newRow("one line end at the end")
        << u"a\r\nb\r\nc\r\n"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("two line ends at the end")
        << u"a\r\nb\r\nc\r\n\r\n"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, QString()};
    QTest::newRow("lone cr at the end") << u"a\r"_s << QStringList{u"a"_s};
    QTest::newRow("only a line end") << u"\r\n"_s << QStringList{QString()};
    QTest::newRow("empty lines inside")
        << u"a\r\n\r\n\rb"_s << QStringList{u"a"_s, QString(), QString(), u"b"_s};
    QTest::newRow("blanks and tabs kept")
        << u" a.com \r\n\t\r\n   "_s << QStringList{u" a.com "_s, u"\t"_s, u"   "_s};
    QTest::newRow("mark kept") << QString(QChar(0xfeff) + u"a.com\r\nb"_s)
                               << QStringList{QString(QChar(0xfeff) + u"a.com"_s), u"b"_s};
    QTest::newRow("separator has no meaning")
        << u"a.com----京ICP备1号\r\n----\r\n"_s << QStringList{u"a.com----京ICP备1号"_s, u"----"_s};
}

void TestImportReader::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(texts(importLines(utf8)), lines);
    // The count taken before the walk is the number of lines the walk finds: the rows are
    // inserted in one go of exactly that many.
    QCOMPARE(ImportLines(utf8).size(), lines.size());
    QCOMPARE(ImportLines(utf8).isEmpty(), lines.isEmpty());
}

void TestImportReader::fileLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("gbk chinese") << QByteArray("\xd6\xd0\xce\xc4.com\r\nexample.cn\r\n")
                                 << QStringList{u"中文.com"_s, u"example.cn"_s};
    QTest::newRow("utf-8 mark bytes stay in the first line")
        << QByteArray("\xef\xbb\xbf"
                      "a.com\r\nb.com")
        << QStringList{QString(QChar(0x9518) + QChar(0x7e1c) + u".com"_s), u"b.com"_s};
    QTest::newRow("lf only file is one line")
        << QByteArray("a.com\nb.com\n") << QStringList{u"a.com\nb.com\n"_s};
}

void TestImportReader::fileLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"domains.txt"_s);
    QVERIFY(writeFile(path, bytes));

    const ImportFile read = readImportFile(path);
    QVERIFY(read.ok());
    QCOMPARE(texts(read.lines.toList()), lines);
    QCOMPARE(read.lines.size(), lines.size());
}

void TestImportReader::unreadableFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ImportFile read = readImportFile(dir.path());
    QVERIFY(!read.ok());
    QVERIFY(read.lines.isEmpty());
    QCOMPARE(read.error, u"无法读取文件“"_s + QDir::toNativeSeparators(dir.path()) +
                             u"”：这是一个文件夹，不是文件.."_s);
}

QTEST_GUILESS_MAIN(TestImportReader)
#include "tst_importreader.moc"
