#include "FormHelpers.h"

#include "domains/DomainListModel.h"
#include "domains/ImportIntoList.h"
#include "window/Form1.h"
#include "window/StatusBar.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

#include "Sanitizers.h"

using namespace Qt::StringLiterals;

namespace {

#ifdef BEIAN_ASAN
// AddressSanitizer keeps freed memory aside for a while and ends the process when an
// allocation fails instead of throwing, so a memory limit shows nothing of the program there.
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

QString tooLarge(const QString &path)
{
    return u"无法读取文件“"_s + QDir::toNativeSeparators(path) + u"”：文件太大，内存容纳不下.."_s;
}

// A file of size bytes, every one of them byte, written a megabyte at a time.
bool writeFilledFile(const QString &path, qint64 size, char byte)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray chunk(1 << 20, byte);
    for (qint64 left = size; left > 0; left -= chunk.size()) {
        if (file.write(chunk.constData(), qMin<qint64>(left, chunk.size())) < 0)
            return false;
    }
    return true;
}

struct ChildResult
{
    bool lived = false;
    QString panel2;
    int rows = -1;
};

// Runs memory_child with these arguments: the real window in a process of its own whose
// address space is limited.
ChildResult runChild(const QStringList &arguments)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(MEMORY_CHILD), arguments);
    ChildResult result;
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    result.lived = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    result.panel2 = QString::fromUtf8(lines.value(0));
    result.rows = lines.value(1).toInt();
    if (!result.lived)
        qWarning("memory_child: %s", child.readAllStandardError().constData());
    return result;
}

} // namespace

class TestMemoryLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void hugeFileRefusedBeforeReading();
    void importUnderALimit_data();
    void importUnderALimit();
    void moreLinesThanTheListCounts_data();
    void moreLinesThanTheListCounts();
    void exportOfAListLargerThanTheRoom();
    void exportRunningOutOfMemory();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMemoryLimits::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestMemoryLimits::cleanup()
{
    m_dir.reset();
}

void TestMemoryLimits::hugeFileRefusedBeforeReading()
{
    // A terabyte that takes no disk: reading it would take hours and all memory, so only a
    // refusal before the read lets this test end.
    const QString path = m_dir->filePath(u"huge.txt"_s);
    QVERIFY(writeFile(path, "a.com\r\n"));
    if (!QFile::resize(path, qint64(1) << 40))
        QSKIP("this file system holds no sparse file of a terabyte");

    Form1 form;
    showScripted(form);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.model()->AppendRow(u"before.com");
    form.prompts().queueFile(path);
    QTest::mouseClick(form.Command1(2), Qt::LeftButton);

    QCOMPARE(form.s1()->panelText(2), tooLarge(path));
    QCOMPARE(columnTexts(form, Column::ym), QStringList{u"before.com"_s});
    // The program goes on: the next import works.
    const QString small = m_dir->filePath(u"small.txt"_s);
    QVERIFY(writeFile(small, "b.com\r\n"));
    form.prompts().queueFile(small);
    QTest::mouseClick(form.Command1(2), Qt::LeftButton);
    QCOMPARE(form.s1()->panelText(2), u"导入完毕，共导入2个域名。"_s);
}

void TestMemoryLimits::importUnderALimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<char>("byte");
    QTest::addColumn<int>("roomMegabytes");

    // Four bytes of memory for each byte of the file are more than the room: refused before
    // the file is read.
    QTest::newRow("file larger than the room allows") << qint64(64) << 'a' << 100;
    // Enough room by that measure, but bytes that form no character take three times their
    // size once decoded: the memory runs out while the file is decoded.
    QTest::newRow("file that grows past the room when decoded") << qint64(64) << '\xff' << 300;
}

void TestMemoryLimits::importUnderALimit()
{
    if (kUnderAddressSanitizer)
        QSKIP("a memory limit cannot be tested under AddressSanitizer");
    QFETCH(qint64, size);
    QFETCH(char, byte);
    QFETCH(int, roomMegabytes);
    const QString path = m_dir->filePath(u"big.txt"_s);
    QVERIFY(writeFilledFile(path, size << 20, byte));

    const ChildResult result = runChild({u"import"_s, path, QString::number(roomMegabytes)});

    QVERIFY(result.lived);
    QCOMPARE(result.panel2, tooLarge(path));
    QCOMPARE(result.rows, 1);
}

void TestMemoryLimits::moreLinesThanTheListCounts_data()
{
    QTest::addColumn<int>("rowsBefore");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<bool>("accepted");

    // The list counts its rows in ints; a file with more lines than fit beside the rows it
    // has is refused whole, never wrapped or cut. Shown with a smaller limit, since a file of
    // 2^31 lines does not fit on a test machine.
    QTest::newRow("more lines than the limit") << 0 << QByteArray("a\r\nb\r\nc\r\nd") << 3 << false;
    QTest::newRow("lines beside rows past the limit")
        << 1 << QByteArray("a\r\nb\r\nc") << 3 << false;
    QTest::newRow("lines beside rows up to the limit")
        << 1 << QByteArray("a\r\nb\r\n") << 3 << true;
    QTest::newRow("the real limit is the largest int")
        << 1 << QByteArray("a\r\nb") << int(DomainListModel::kMaxRows) << true;
}

void TestMemoryLimits::moreLinesThanTheListCounts()
{
    QFETCH(int, rowsBefore);
    QFETCH(QByteArray, file);
    QFETCH(int, maxRows);
    QFETCH(bool, accepted);
    QCOMPARE(DomainListModel::kMaxRows, qsizetype(std::numeric_limits<int>::max()));
    const QString path = m_dir->filePath(u"lines.txt"_s);
    QVERIFY(writeFile(path, file));
    DomainListModel list;
    for (int i = 0; i < rowsBefore; ++i)
        list.AppendRow(u"before.com");

    const QString error = importInto(list, path, maxRows);

    if (accepted) {
        QCOMPARE(error, QString());
        QVERIFY(list.count() > rowsBefore);
        return;
    }
    QCOMPARE(error, u"无法读取文件“"_s + QDir::toNativeSeparators(path) +
                        u"”：文件的行数超过了列表所能容纳的行数.."_s);
    QCOMPARE(list.count(), rowsBefore);
}

void TestMemoryLimits::exportOfAListLargerThanTheRoom()
{
    if (kUnderAddressSanitizer)
        QSKIP("a memory limit cannot be tested under AddressSanitizer");
    // One row of 160 MB: as one block the export would need twice that in UTF-16 and as much
    // again encoded; in pieces it fits in a fraction of it.
    constexpr qint64 kRowBytes = qint64(160) << 20;
    const QString importPath = m_dir->filePath(u"long-row.txt"_s);
    QVERIFY(writeFilledFile(importPath, kRowBytes, 'a'));
    const QString exportPath = m_dir->filePath(u"out.txt"_s);

    const ChildResult result = runChild({u"export"_s, importPath, exportPath, u"64"_s});

    QVERIFY(result.lived);
    QCOMPARE(result.panel2, u"保存成功!路径:"_s + QDir::toNativeSeparators(exportPath));
    QCOMPARE(result.rows, 2);
    const QByteArray head = "before.com----\r\n";
    const QByteArray tail = "----\r\n\r\n\xb9\xb2:2\xb8\xf6\xd3\xf2\xc3\xfb\r\n";
    QFile exported(exportPath);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QCOMPARE(exported.size(), head.size() + kRowBytes + tail.size());
    QCOMPARE(exported.read(head.size() + 3), head + "aaa");
    QVERIFY(exported.seek(exported.size() - tail.size() - 3));
    QCOMPARE(exported.readAll(), "aaa" + tail);
}

void TestMemoryLimits::exportRunningOutOfMemory()
{
    if (kUnderAddressSanitizer)
        QSKIP("a memory limit cannot be tested under AddressSanitizer");
    constexpr qint64 kRowBytes = qint64(16) << 20;
    const QString importPath = m_dir->filePath(u"long-row.txt"_s);
    QVERIFY(writeFilledFile(importPath, kRowBytes, 'a'));
    const QString exportPath = m_dir->filePath(u"out.txt"_s);
    QVERIFY(writeFile(exportPath, "earlier export\r\n"));

    // Less room than one piece of the export takes.
    const ChildResult result = runChild({u"export"_s, importPath, exportPath, u"1"_s});

    QVERIFY(result.lived);
    QCOMPARE(result.panel2, u"导出失败，写入文件“"_s + QDir::toNativeSeparators(exportPath) +
                                u"”时出错：内存不足.."_s);
    QCOMPARE(result.rows, 2);
    QCOMPARE(fileContents(exportPath), QByteArray("earlier export\r\n"));
}

QTEST_MAIN(TestMemoryLimits)
#include "tst_memorylimits.moc"
