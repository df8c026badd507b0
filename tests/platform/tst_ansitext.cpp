#include "platform/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

using namespace Qt::StringLiterals;

class TestAnsiText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void encodeKeepsEveryCharacter_data();
    void encodeKeepsEveryCharacter();
    void readWholeFile();
    void readFailures_data();
    void readFailures();
    void readWithoutPermission();
};

void TestAnsiText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("example.com") << u"example.com"_s;
    QTest::newRow("gbk chinese") << QByteArray("\xd6\xd0\xce\xc4.com") << u"中文.com"_s;
    QTest::newRow("gb18030 four-byte character")
        << QByteArray("\x94\x39\xfc\x36") << QString::fromUtf8("\xf0\x9f\x98\x80");
    // A UTF-8 mark read as GBK gives the characters GBK has for those bytes, not nothing.
    QTest::newRow("utf-8 mark is ordinary bytes")
        << QByteArray("\xef\xbb\xbf\r\n") << QString(QChar(0x9518) + QChar(0xfffd) + u"\r\n"_s);
    QTest::newRow("gb18030 mark stays") << QByteArray("\x84\x31\x95\x33"
                                                      "a")
                                        << QString(QChar(0xfeff) + u"a"_s);
    QTest::newRow("invalid byte") << QByteArray("a\xff"
                                                "b")
                                  << QString(u"a"_s + QChar(0xfffd) + u"b"_s);
    QTest::newRow("cut-off character at the end")
        << QByteArray("a\xd6") << QString(u"a"_s + QChar(0xfffd));
    QTest::newRow("cut-off four-byte character at the end")
        << QByteArray("a\x95\x32\x82") << QString(u"a"_s + QChar(0xfffd) + u"2"_s + QChar(0xfffd));
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestAnsiText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(AnsiText::decode(bytes), text);
}

void TestAnsiText::encodeKeepsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("gbk text is gbk bytes")
        << u"共:2个域名"_s << QByteArray("\xb9\xb2:2\xb8\xf6\xd3\xf2\xc3\xfb");
    QTest::newRow("line ends unchanged") << u"a\r\n\rb\n"_s << QByteArray("a\r\n\rb\n");
    QTest::newRow("beyond gbk") << QString::fromUtf8("\xf0\x9f\x98\x80")
                                << QByteArray("\x94\x39\xfc\x36");
}

void TestAnsiText::encodeKeepsEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(AnsiText::encode(text), bytes);
    QCOMPARE(AnsiText::decode(bytes), text);
}

void TestAnsiText::readWholeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"list.txt"_s);
    const QByteArray bytes("a\r\n\xd6\xd0\r\n\0z", 9);
    QVERIFY(writeFile(path, bytes));

    const AnsiText::FileBytes read = AnsiText::readWholeFile(path);
    QVERIFY(read.ok());
    QCOMPARE(read.bytes, bytes);
}

void TestAnsiText::readFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << u"missing.txt"_s << u"文件不存在"_s;
    QTest::newRow("a folder") << u"folder"_s << u"这是一个文件夹，不是文件"_s;
    QTest::newRow("below a file") << u"plain.txt/list.txt"_s << u"文件不存在"_s;
}

void TestAnsiText::readFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    QVERIFY(writeFile(dir.filePath(u"plain.txt"_s), {}));

    const QString path = dir.filePath(name);
    const AnsiText::FileBytes read = AnsiText::readWholeFile(path);
    QVERIFY(!read.ok());
    QVERIFY(read.bytes.isEmpty());
    QCOMPARE(read.error,
             u"无法读取文件“"_s + QDir::toNativeSeparators(path) + u"”："_s + reason + u".."_s);
}

void TestAnsiText::readWithoutPermission()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"locked.txt"_s);
    QVERIFY(writeFile(path, "example.com"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("this user reads files regardless of their permissions");

    const AnsiText::FileBytes read = AnsiText::readWholeFile(path);
    QVERIFY(!read.ok());
    QVERIFY(read.error.contains(u"没有访问权限"));
    QVERIFY(read.error.contains(QDir::toNativeSeparators(path)));
}

QTEST_GUILESS_MAIN(TestAnsiText)
#include "tst_ansitext.moc"
