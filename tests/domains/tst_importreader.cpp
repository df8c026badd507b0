#include "domains/ImportReader.h"
#include "platform/AnsiText.h"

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

Q_DECLARE_METATYPE(TextEncoding)

class TestImportReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void fileLines_data();
    void fileLines();
    void unreadableFile();
    void saidEncoding_data();
    void saidEncoding();
};

void TestImportReader::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty text") << QString() << QStringList();
    QTest::newRow("one line, no line end") << u"a.com"_s << QStringList{u"a.com"_s};
    QTest::newRow("cr lf") << u"a.com\r\nb.com"_s << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("lone cr") << u"a.com\rb.com"_s << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("lone lf") << u"a.com\nb.com\n"_s << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("lf cr is two line ends")
        << u"a\n\rb"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("mixed line ends")
        << u"a\r\nb\nc\rd\n\ne"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, QString(), u"e"_s};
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
    QTest::newRow("utf-8 mark is dropped") << QByteArray("\xef\xbb\xbf"
                                                         "a.com\r\nb.com")
                                           << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("lf only file") << QByteArray("a.com\nb.com\n")
                                  << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("utf-8 chinese without a mark")
        << u"中文域名.cn\nb.com\n"_s.toUtf8() << QStringList{u"中文域名.cn"_s, u"b.com"_s};
    QTest::newRow("utf-8 chinese with a mark")
        << QByteArray("\xef\xbb\xbf") + u"中文域名.cn\r\n"_s.toUtf8()
        << QStringList{u"中文域名.cn"_s};
    QTest::newRow("utf-16 le with a mark")
        << QByteArray("\xff\xfe") +
               QByteArray(reinterpret_cast<const char *>(u"中文.cn\r\nb.com"), 2 * 12)
        << QStringList{u"中文.cn"_s, u"b.com"_s};
    QTest::newRow("utf-16 be with a mark")
        << QByteArray::fromHex("feff4e2d002e0063006e000a007a") << QStringList{u"中.cn"_s, u"z"_s};
    // Bytes that happen to be valid UTF-8 but hold no character beyond ASCII are the same in
    // both; bytes that are not valid UTF-8 are code page 936.
    QTest::newRow("gbk that is no utf-8") << QByteArray("\xc0\xfd.cn\n") << QStringList{u"例.cn"_s};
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

void TestImportReader::saidEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("line");

    const QByteArray utf8 = u"中文.cn"_s.toUtf8();
    QTest::newRow("utf-8 bytes said to be gbk")
        << utf8 << TextEncoding::Gbk << AnsiText::decode(utf8);
    QTest::newRow("gbk bytes said to be gbk")
        << QByteArray("\xc0\xfd.cn") << TextEncoding::Gbk << u"例.cn"_s;
    QTest::newRow("utf-8 said to be utf-8") << utf8 << TextEncoding::Utf8 << u"中文.cn"_s;
    QTest::newRow("plain ascii said to be utf-8, mark dropped") << QByteArray("\xef\xbb\xbf"
                                                                              "a.cn")
                                                                << TextEncoding::Utf8 << u"a.cn"_s;
    QTest::newRow("gbk bytes said to be utf-8 keep the rest")
        << QByteArray("\xc0\xfd.cn") << TextEncoding::Utf8
        << QString(QString(2, QChar::ReplacementCharacter) + u".cn"_s);
}

void TestImportReader::saidEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, line);
    const ImportFile read = decodeImportFile(bytes, encoding);
    QCOMPARE(texts(read.lines.toList()), QStringList{line});
}

QTEST_GUILESS_MAIN(TestImportReader)
#include "tst_importreader.moc"
