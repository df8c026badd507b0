/*
 * Tests appendExport and exportBlock. appendExport(model, path) appends one encoded block per call
 * and returns an empty QString on success or a message on failure. The block has one
 * "domain----number" line per row ending in CRLF, a blank line and a summary line with the row
 * count, and never includes the status column. The file receives exactly
 * AnsiText::encode(exportBlock(model)). These tests cover what comes before the block in an
 * existing file, open failures that must leave the folder untouched, and a write cut short by a
 * size limit, which must leave the file as it was.
 */
#include "domains/DomainListModel.h"
#include "domains/ExportWriter.h"
#include "platform/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace {
// One test row: a domain and the bei text that fill() writes for it.
struct Row
{
    QString domain;
    QString number;
};
} // namespace

// The metatype registration lets QList<Row> serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Row>)

namespace {
// Appends each domain and writes its number into the row just added, which is always the last
// position, count(). Rows are added to whatever the model already holds.
void fill(DomainListModel &model, const QList<Row> &rows)
{
    for (const Row &row : rows) {
        model.AppendRow(row.domain);
        model.setCell(model.count(), Column::bei, row.number);
    }
}

// Expected file bytes for a single row "a.com" with an empty number, when written to an empty
// file.
const QByteArray kOneRowBlock("a.com----\r\n\r\n\xb9\xb2:1\xb8\xf6\xd3\xf2\xc3\xfb\r\n");
} // namespace

class TestExportWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockBytes_data();
    void blockBytes();
    void statusNeverWritten();
    void appendsAfterExistingContent_data();
    void appendsAfterExistingContent();
    void twoExportsToOneFile();
    void nameWithoutExtension();
    void failedOpenChangesNothing_data();
    void failedOpenChangesNothing();
    void readOnlyFolder();
    void deviceRefused();
    void partialWriteIsCutBack();
    void hugeBlockWrittenInPieces();
};

void TestExportWriter::blockBytes_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QByteArray>("bytes");

    // The separator is written even when the number is empty.
    QTest::newRow("number empty and number set")
        << QList<Row>{{u"example.com"_s, {}}, {u"example.net"_s, u"京ICP备12345678号-1"_s}}
        << QByteArray("example.com----\r\n"
                      "example.net----\xbe\xa9ICP\xb1\xb8"
                      "12345678\xba\xc5-1\r\n"
                      "\r\n"
                      "\xb9\xb2:2\xb8\xf6\xd3\xf2\xc3\xfb\r\n");
    // An empty domain still gives a line, which then starts with the separator.
    QTest::newRow("empty domain starts with the separator")
        << QList<Row>{{QString(), {}}, {QString(), u"未备案"_s}}
        << QByteArray("----\r\n----\xce\xb4\xb1\xb8\xb0\xb8\r\n\r\n\xb9\xb2:"
                      "2\xb8\xf6\xd3\xf2\xc3\xfb\r\n");
    // Blanks, a tab and "----" inside cells are written unchanged, with no quoting or escaping.
    QTest::newRow("cells unchanged, separator inside a cell")
        << QList<Row>{{u" a----b "_s, u"\t"_s}}
        << QByteArray(" a----b ----\t\r\n\r\n\xb9\xb2:1\xb8\xf6\xd3\xf2\xc3\xfb\r\n");
    // A mark at the start of the text is encoded like any other character rather than dropped.
    QTest::newRow("mark at the start of the first domain")
        << QList<Row>{{QChar(0xfeff) + u"a.com"_s, {}}}
        << QByteArray("\x84\x31\x95\x33"
                      "a.com----\r\n\r\n\xb9\xb2:1\xb8\xf6\xd3\xf2\xc3\xfb\r\n");
    // A character outside the two-byte range comes out as four bytes.
    QTest::newRow("character beyond gbk")
        << QList<Row>{{QString::fromUtf8("\xf0\x9f\x98\x80.com"), {}}}
        << QByteArray("\x94\x39\xfc\x36.com----\r\n\r\n\xb9\xb2:1\xb8\xf6\xd3\xf2\xc3\xfb\r\n");
}

void TestExportWriter::blockBytes()
{
    QFETCH(QList<Row>, rows);
    QFETCH(QByteArray, bytes);

    DomainListModel model;
    fill(model, rows);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.txt"_s);

    QCOMPARE(appendExport(model, path), QString());
    QCOMPARE(fileContents(path), bytes);
    // Exporting leaves the model's rows in place.
    QCOMPARE(model.count(), rows.size());
}

void TestExportWriter::statusNeverWritten()
{
    DomainListModel model;
    fill(model, {{u"a.com"_s, {}}});
    model.setCell(1, Column::zt, u"查询完毕"_s);
    // The status written just above does not appear in the block, and the model's status cell is
    // left unchanged.
    QCOMPARE(exportBlock(model), u"a.com----\r\n\r\n共:1个域名\r\n"_s);
    QCOMPARE(model.cell(1, Column::zt), u"查询完毕"_s);
}

void TestExportWriter::appendsAfterExistingContent_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("empty file") << QByteArray() << kOneRowBlock;
    // A file that already ends in CRLF or a lone CR gets no extra line end.
    QTest::newRow("ends in cr lf") << QByteArray("x\r\n") << QByteArray("x\r\n") + kOneRowBlock;
    QTest::newRow("ends in a lone cr") << QByteArray("x\r") << QByteArray("x\r") + kOneRowBlock;
    // A missing final line end and a lone LF both get a CRLF before the block, so "x\n" becomes
    // "x\n\r\n".
    QTest::newRow("no final line end") << QByteArray("x") << QByteArray("x\r\n") + kOneRowBlock;
    QTest::newRow("ends in a lone lf") << QByteArray("x\n") << QByteArray("x\n\r\n") + kOneRowBlock;
}

void TestExportWriter::appendsAfterExistingContent()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.txt"_s);
    QVERIFY(writeFile(path, before));
    DomainListModel model;
    fill(model, {{u"a.com"_s, {}}});

    QCOMPARE(appendExport(model, path), QString());
    QCOMPARE(fileContents(path), after);
}

void TestExportWriter::twoExportsToOneFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"out.txt"_s);
    DomainListModel model;
    fill(model, {{u"a.com"_s, {}}});
    QCOMPARE(appendExport(model, path), QString());
    // fill() adds to the same model, so the second block holds both rows and counts 2. It follows
    // the first block directly, because that block already ends in CRLF.
    fill(model, {{u"b.cn"_s, u"1"_s}});
    QCOMPARE(appendExport(model, path), QString());

    QCOMPARE(fileContents(path),
             kOneRowBlock + QByteArray("a.com----\r\nb.cn----1\r\n\r\n"
                                       "\xb9\xb2:2\xb8\xf6\xd3\xf2\xc3\xfb\r\n"));
}

void TestExportWriter::nameWithoutExtension()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"result"_s);
    DomainListModel model;
    fill(model, {{u"a.com"_s, {}}});
    QCOMPARE(appendExport(model, path), QString());
    QCOMPARE(fileContents(path), kOneRowBlock);
    // No extension is added to a name that has none.
    QVERIFY(!QFile::exists(path + u".txt"_s));
}

void TestExportWriter::failedOpenChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a folder as the path") << u"folder"_s << u"这是一个文件夹，不是文件"_s;
    QTest::newRow("missing folder") << u"nowhere/out.txt"_s << u"所在的文件夹不存在"_s;
}

void TestExportWriter::failedOpenChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    const QString path = dir.filePath(name);
    DomainListModel model;
    fill(model, {{u"a.com"_s, {}}});

    // The message contains the path in native separators, the reason, and ends in "..".
    QCOMPARE(appendExport(model, path), u"导出失败，无法打开文件“"_s +
                                            QDir::toNativeSeparators(path) + u"”："_s + reason +
                                            u".."_s);
    // After the failure the folder holds only "folder", and "folder" itself is still empty, so
    // nothing was created.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"folder"_s});
    QVERIFY(QDir(dir.filePath(u"folder"_s)).isEmpty());
}

void TestExportWriter::readOnlyFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"locked"_s);
    QVERIFY(QDir(dir.path()).mkdir(u"locked"_s));
    const QString existing = folder + u"/old.txt"_s;
    QVERIFY(writeFile(existing, "x"));
    QVERIFY(QFile::setPermissions(existing, QFileDevice::ReadOwner));
    // The folder is made read-only, with only the owner's execute bit left so its entries can
    // still be reached. The guard restores write access so QTemporaryDir can delete it.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    });
    {
        // Some users can write through permissions. If the probe opens, the expected failures
        // cannot happen and the test is skipped.
        QFile probe(folder + u"/probe"_s);
        if (probe.open(QIODevice::WriteOnly))
            QSKIP("this user writes regardless of permissions");
    }

    DomainListModel model;
    fill(model, {{u"a.com"_s, {}}});
    const QString newFile = folder + u"/new.txt"_s;
    // A new file in the locked folder and an existing read-only file each fail with their own
    // reason, and the old file keeps its content.
    QCOMPARE(appendExport(model, newFile), u"导出失败，无法打开文件“"_s +
                                               QDir::toNativeSeparators(newFile) +
                                               u"”：没有在所在文件夹中建立文件的权限.."_s);
    QVERIFY(!QFile::exists(newFile));
    QCOMPARE(appendExport(model, existing), u"导出失败，无法打开文件“"_s +
                                                QDir::toNativeSeparators(existing) +
                                                u"”：没有访问权限.."_s);
    QCOMPARE(fileContents(existing), QByteArray("x"));
}

void TestExportWriter::deviceRefused()
{
    // Writing to a device is never what an export means, and some never take the bytes.
    const QString path = u"/dev/full"_s;
    if (!QFile::exists(path))
        QSKIP("this system has no /dev/full");
    DomainListModel model;
    fill(model, {{u"a.com"_s, {}}});
    // The export is refused as soon as the path turns out to be a device, before any byte is
    // written.
    QCOMPARE(appendExport(model, path),
             u"导出失败，无法打开文件“/dev/full”：这不是普通文件，而是设备或管道.."_s);
}

void TestExportWriter::partialWriteIsCutBack()
{
#ifdef Q_OS_UNIX
    // A file-size limit lets the system take the first bytes of the block and refuse the rest,
    // the way a disk that fills up in the middle of the write does.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString existing = dir.filePath(u"old.txt"_s);
    const QByteArray before("earlier export\r\n");
    QVERIFY(writeFile(existing, before));
    const QString fresh = dir.filePath(u"new.txt"_s);

    DomainListModel model;
    for (int i = 0; i < 1000; ++i)
        model.AppendRow(u"example%1.com"_s.arg(i));

    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that exceeding the limit makes the write fail instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // A 100-byte limit is far below the 1000-row block, so the write stops partway through.
    small.rlim_cur = 100;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString errorExisting = appendExport(model, existing);
    const QString errorFresh = appendExport(model, fresh);
    // The limit and the handler are restored before the checks, so a failed QCOMPARE cannot leave
    // them in place.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The system's own words (English on most systems) never reach the message.
    const QString tooLarge = u"”时出错：文件已达到系统允许的最大大小.."_s;
    QCOMPARE(errorExisting, u"导出失败，写入文件“"_s + existing + tooLarge);
    // The existing file is cut back to its earlier bytes, and the newly created file is removed.
    QCOMPARE(fileContents(existing), before);
    QCOMPARE(errorFresh, u"导出失败，写入文件“"_s + fresh + tooLarge);
    QVERIFY(!QFile::exists(fresh));
#else
    QSKIP("needs a file-size limit");
#endif
}

void TestExportWriter::hugeBlockWrittenInPieces()
{
    // Rows and cells longer than a piece of the export, with characters of one to four bytes
    // and the one-byte euro sign wherever the pieces happen to end: the file gets exactly the
    // bytes of the whole block.
    DomainListModel model;
    const QString mixed = u"a中\u20ac\U0001f600"_s;
    // One row of 700000 repetitions is longer than any piece the writer sends.
    model.AppendRow(mixed.repeated(700000));
    for (int i = 0; i < 3000; ++i)
        model.AppendRow(QString(mixed.repeated(i % 7) + u"例子%1.com"_s.arg(i)));
    model.setCell(2, Column::bei, u"\u20ac"_s.repeated(1500000));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"huge.txt"_s);

    QCOMPARE(appendExport(model, path), QString());

    const QByteArray written = fileContents(path);
    // The sizes are compared first for a short failure message. QVERIFY on the bytes avoids
    // printing arrays megabytes long.
    QCOMPARE(written.size(), AnsiText::encode(exportBlock(model)).size());
    QVERIFY(written == AnsiText::encode(exportBlock(model)));
    // A fixed leading sequence checks the output independently of AnsiText::encode.
    QVERIFY(written.startsWith(QByteArray::fromHex("61d6d080"
                                                   "9439fc36"
                                                   "61")));
}

QTEST_GUILESS_MAIN(TestExportWriter)
#include "tst_exportwriter.moc"
