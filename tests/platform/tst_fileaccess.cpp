#include "platform/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>

#include "TestFiles.h"

using namespace Qt::StringLiterals;

class TestFileAccess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

void TestFileAccess::readWholeFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"list.txt"_s);
    const QByteArray bytes("a\r\n\xd6\xd0\r\n\0z", 9);
    QVERIFY(writeFile(path, bytes));

    const FileAccess::FileBytes read = FileAccess::readWholeFile(path);
    QVERIFY(read.ok());
    QCOMPARE(read.bytes, bytes);
}

void TestFileAccess::readFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing file") << u"missing.txt"_s << u"文件不存在"_s;
    QTest::newRow("a folder") << u"folder"_s << u"这是一个文件夹，不是文件"_s;
    QTest::newRow("below a file") << u"plain.txt/list.txt"_s << u"文件不存在"_s;
}

void TestFileAccess::readFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    QVERIFY(writeFile(dir.filePath(u"plain.txt"_s), {}));

    const QString path = dir.filePath(name);
    const FileAccess::FileBytes read = FileAccess::readWholeFile(path);
    QVERIFY(!read.ok());
    QVERIFY(read.bytes.isEmpty());
    QCOMPARE(read.error,
             u"无法读取文件“"_s + QDir::toNativeSeparators(path) + u"”："_s + reason + u".."_s);
}

void TestFileAccess::readWithoutPermission()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"locked.txt"_s);
    QVERIFY(writeFile(path, "example.com"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    QFile probe(path);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("this user reads files regardless of their permissions");

    const FileAccess::FileBytes read = FileAccess::readWholeFile(path);
    QVERIFY(!read.ok());
    QVERIFY(read.error.contains(u"没有访问权限"));
    QVERIFY(read.error.contains(QDir::toNativeSeparators(path)));
}

void TestFileAccess::readRefusesALargerFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(path, QByteArray(100, 'a')));

    QVERIFY(FileAccess::readWholeFile(path, 100).ok());
    const FileAccess::FileBytes refused = FileAccess::readWholeFile(path, 99);
    QVERIFY(refused.bytes.isEmpty());
    QCOMPARE(refused.error, u"无法读取文件“"_s + QDir::toNativeSeparators(path) +
                                u"”：文件太大，内存容纳不下.."_s);
}

void TestFileAccess::readOfAFileThatChanges()
{
    // Files under /proc say they are empty and then give text: to the reader, a file that
    // grew while it was read.
    const QString path = u"/proc/self/status"_s;
    if (!QFile::exists(path))
        QSKIP("this system has no /proc");
    const FileAccess::FileBytes read = FileAccess::readWholeFile(path);
    QVERIFY(read.bytes.isEmpty());
    QCOMPARE(read.error, u"无法读取文件“/proc/self/status”：文件在读取过程中被改动了.."_s);
}

void TestFileAccess::reasonForError_data()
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

void TestFileAccess::reasonForError()
{
    QFETCH(int, error);
    QFETCH(bool, writing);
    QFETCH(QString, reason);
    QCOMPARE(FileAccess::reasonForError(error, writing), reason);
    QVERIFY(!hasLatinLetters(reason));

    // The path speaks first only when it shows the cause itself; an existing file leaves the
    // word to the error number.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(path, "a"));
    QCOMPARE(FileAccess::failureReason(path, error, writing), reason);
}

QTEST_GUILESS_MAIN(TestFileAccess)
#include "tst_fileaccess.moc"
