#include "platform/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>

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
    void readRefusesALargerFile();
    void readOfAFileThatChanges();
    void reasonForError_data();
    void reasonForError();
};

namespace {
// Every message must be Chinese throughout: no word of the system's English error texts.
bool hasLatinLetters(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}
} // namespace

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
    // Code page 936 has one single byte above ASCII: 0x80, the euro sign.
    QTest::newRow("0x80 alone is the euro sign") << QByteArray("\x80") << u"\u20ac"_s;
    QTest::newRow("0x80 between ASCII") << QByteArray("a\x80"
                                                      "b")
                                        << u"a\u20ac"
                                           "b"_s;
    QTest::newRow("0x80 after a double-byte character")
        << QByteArray("\xd6\xd0\x80\x80") << u"中\u20ac\u20ac"_s;
    QTest::newRow("0x80 as the second byte of a character")
        << QByteArray("\x81\x80\xfe\x80") << u"\u4e90\u4723"_s;
    QTest::newRow("0x80 after a four-byte character")
        << QByteArray("\x94\x39\xfc\x36\x80") << u"\U0001f600\u20ac"_s;
    QTest::newRow("0x80 after a broken four-byte start")
        << QByteArray("\x81\x30\x80") << QString(QChar(0xfffd) + u"0\u20ac"_s);
    QTest::newRow("0x80 after a cut-off character")
        << QByteArray("\xd6\r\x80") << QString(QChar(0xfffd) + u"\r\u20ac"_s);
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
    QTest::newRow("euro sign is the one byte 0x80") << u"\u20ac5\u20ac"_s
                                                    << QByteArray("\x80"
                                                                  "5\x80");
    QTest::newRow("euro sign after Chinese") << u"共\u20ac"_s << QByteArray("\xb9\xb2\x80");
    // The euro sign's neighbours are not in code page 936; GB18030's four-byte forms keep them.
    QTest::newRow("euro sign's neighbours")
        << u"\u20ab\u20ac\u20ad"_s << QByteArray::fromHex("8136b331808136b332");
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

void TestAnsiText::readRefusesALargerFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(path, QByteArray(100, 'a')));

    QVERIFY(AnsiText::readWholeFile(path, 100).ok());
    const AnsiText::FileBytes refused = AnsiText::readWholeFile(path, 99);
    QVERIFY(refused.bytes.isEmpty());
    QCOMPARE(refused.error, u"无法读取文件“"_s + QDir::toNativeSeparators(path) +
                                u"”：文件太大，内存容纳不下.."_s);
}

void TestAnsiText::readOfAFileThatChanges()
{
    // Files under /proc say they are empty and then give text: to the reader, a file that
    // grew while it was read.
    const QString path = u"/proc/self/status"_s;
    if (!QFile::exists(path))
        QSKIP("this system has no /proc");
    const AnsiText::FileBytes read = AnsiText::readWholeFile(path);
    QVERIFY(read.bytes.isEmpty());
    QCOMPARE(read.error, u"无法读取文件“/proc/self/status”：文件在读取过程中被改动了.."_s);
}

void TestAnsiText::reasonForError_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("reason");

    // The causes that the file tests cannot bring about for real (a full disk, a read-only
    // file system, permissions when the tests run as root) are checked here.
    QTest::newRow("no such file") << ENOENT << false << u"文件不存在"_s;
    QTest::newRow("a file in the way of a folder") << ENOTDIR << false << u"文件不存在"_s;
    QTest::newRow("permission denied") << EACCES << true << u"没有访问权限"_s;
    QTest::newRow("operation not permitted") << EPERM << false << u"没有访问权限"_s;
    QTest::newRow("disk full") << ENOSPC << true << u"磁盘已满，请先腾出空间"_s;
#ifdef EDQUOT
    QTest::newRow("quota exceeded") << EDQUOT << true << u"磁盘已满，请先腾出空间"_s;
#endif
    QTest::newRow("file too large") << EFBIG << true << u"文件已达到系统允许的最大大小"_s;
    QTest::newRow("read-only file system") << EROFS << true << u"文件所在的磁盘是只读的"_s;
    QTest::newRow("is a directory") << EISDIR << false << u"这是一个文件夹，不是文件"_s;
    QTest::newRow("input/output error, reading") << EIO << false << u"读取出错"_s;
    QTest::newRow("input/output error, writing") << EIO << true << u"写入出错"_s;
    QTest::newRow("unknown error") << 0 << true << u"写入出错"_s;
    QTest::newRow("an error without a text of its own") << EINVAL << false << u"读取出错"_s;
}

void TestAnsiText::reasonForError()
{
    QFETCH(int, error);
    QFETCH(bool, writing);
    QFETCH(QString, reason);
    QCOMPARE(AnsiText::reasonForError(error, writing), reason);
    QVERIFY(!hasLatinLetters(reason));

    // The path speaks first only when it shows the cause itself; an existing file leaves the
    // word to the error number.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(path, "a"));
    QCOMPARE(AnsiText::failureReason(path, error, writing), reason);
}

QTEST_GUILESS_MAIN(TestAnsiText)
#include "tst_ansitext.moc"
