// Long runs of the command-line program: rows written as they come, a run cut off in any way
// and continued with --resume, the output's faults, and the bounds on memory.
#include "BatchProcess.h"
#include "LookupSite.h"
#include "Sanitizers.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Sixty rows, so the runs below can be cut off while many rows are still unasked.
constexpr int kRows = 60;

// Lines row1.example to rowN.example, each ending in a newline; listOf(2) gives
// "row1.example\nrow2.example\n".
QByteArray listOf(int rows)
{
    QByteArray list;
    for (int i = 1; i <= rows; ++i)
        list += "row" + QByteArray::number(i) + ".example\n";
    return list;
}

// The command-line program over the list, started as a user starts it; with a limit on the size
// of the files it writes when fileSizeLimit is set (a disk that fills up).
void startCli(QProcess &program, const LookupSite &site, const QStringList &arguments,
              qint64 fileSizeLimit = 0)
{
    program.setProcessEnvironment(headless(site.host()));
    // prlimit --fsize makes writes beyond fileSizeLimit bytes fail, as on a full disk. Everything
    // after -- is the program and its own arguments, passed on unchanged.
    if (fileSizeLimit > 0) {
        program.start(u"prlimit"_s, QStringList{u"--fsize=%1"_s.arg(fileSizeLimit), u"--"_s,
                                                QStringLiteral(BEIAN_CLI_PROGRAM)} +
                                        arguments);
    } else {
        program.start(QStringLiteral(BEIAN_CLI_PROGRAM), arguments);
    }
}

// Every domain of the list gets the same page from the site however often it is asked, so
// that runs against it compare byte for byte.
void givePages(LookupSite &site, int rows)
{
    for (int i = 1; i <= rows; ++i) {
        const QString domain = u"row%1.example"_s.arg(i);
        // oneRunOf expects the same numberFor(domain, 1) value in its number column, so the two
        // must stay in step.
        site.setPage(domain, LookupSite::registeredPage(LookupSite::numberFor(domain, 1)));
    }
}

Finished runCli(const LookupSite &site, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess program;
    startCli(program, site, arguments);
    // Closing the write channel lets a program that reads standard input see its end. With the
    // default empty input it sees that end at once.
    program.write(input);
    program.closeWriteChannel();
    return finish(program);
}

// The records of a JSON-lines output, in the order the file holds them.
QList<QJsonObject> jsonlRecords(const QString &path)
{
    QList<QJsonObject> records;
    // Empty lines, including the one after the final newline, are skipped. A line that is not
    // valid JSON becomes an empty QJsonObject, which recordCutInTheMiddleIsAskedAgain looks for.
    for (const QByteArray &line : fileContents(path).split('\n')) {
        if (!line.isEmpty())
            records.append(QJsonDocument::fromJson(line).object());
    }
    return records;
}

// The domains a csv or jsonl output holds a verdict from a page for.
QSet<QString> answeredIn(const QString &path, bool csv, const QString &encoding)
{
    QSet<QString> answered;
    if (csv) {
        for (const QStringList &fields : csvRows(path, encoding)) {
            // Only whole 12-field rows count, with column 4 (the verdict) equal to 已备案 and column
            // 1 the domain, as the header in oneRunOf shows. A header or a cut row is never
            // counted.
            if (fields.size() == 12 && fields[4] == u"已备案")
                answered.insert(fields[1]);
        }
        return answered;
    }
    for (const QJsonObject &object : jsonlRecords(path)) {
        if (object.value(u"verdict"_s).toString() == u"registered")
            answered.insert(object.value(u"domain"_s).toString());
    }
    return answered;
}

// Whether every line of the output is a whole record (csv as Python reads it, or JSON).
bool wellFormed(const QString &path, bool csv, const QString &encoding)
{
    if (csv) {
        const QList<QStringList> rows = csvRows(path, encoding);
        // A csv file with no rows at all, not even a header, is not well formed.
        return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(),
                                              [](const QStringList &r) { return r.size() == 12; });
    }
    const QByteArray bytes = fileContents(path);
    // A JSON-lines file must end in a newline, so a last record without its end fails even when
    // its bytes happen to parse.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        return false;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.isEmpty() && QJsonDocument::fromJson(line).isNull())
            return false;
    }
    return true;
}

qint64 sizeOf(const QString &path)
{
    // QFileInfo gives 0 for a missing file, so sizeBefore starts at 0 before the first run has
    // written anything.
    return QFileInfo(path).size();
}

// The csv rows of one uninterrupted run over listOf(rows), header first.
QList<QStringList> oneRunOf(int rows)
{
    QList<QStringList> expected{{u"编号"_s, u"域名"_s, u"备案号"_s, u"查询状态"_s, u"结论"_s,
                                 u"原因"_s, u"尝试次数"_s, u"查询时间"_s, u"来源"_s, u"主办单位"_s,
                                 u"单位性质"_s, u"审核日期"_s}};
    for (int i = 1; i <= rows; ++i) {
        const QString domain = u"row%1.example"_s.arg(i);
        // Column 7 is "T", which is what csvRowsWithoutTimes leaves after withoutTimes. Attempts
        // are 1, the source is "page", and the reason and the last three columns are empty.
        expected.append({QString::number(i), domain, LookupSite::numberFor(domain, 1),
                         u"查询完毕"_s, u"已备案"_s, QString(), u"1"_s, u"T"_s, u"page"_s,
                         QString(), QString(), QString()});
    }
    return expected;
}

QList<QStringList> csvRowsWithoutTimes(const QString &path)
{
    QList<QStringList> rows = csvRows(path);
    for (QStringList &fields : rows) {
        // The header keeps its name for column 7. Only data rows pass their time through
        // withoutTimes, so runs made at different moments compare equal.
        if (fields.size() == 12 && fields[7] != u"查询时间")
            fields[7] = withoutTimes(fields[7].toUtf8());
    }
    return rows;
}

bool runs(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // True only if the program ends within 20 seconds, normally, with status 0. A program that
    // cannot start fails waitForFinished.
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A folder in which no new file can be made, holding results.csv, a file that can be written.
// chmod does not stop root, so for root the folder is a read-only file system with a writable
// file mounted over that one name.
class FolderWithoutNewFiles
{
public:
    // Any failed step leaves m_ready false, so ready() reports false and the test skips. For a
    // user who is not root, results.csv is written first, and then the folder is set to read and
    // search for its owner only. The file can still be opened for writing, but no entry can be
    // added.
    FolderWithoutNewFiles(const QString &base, const QByteArray &contents)
        : m_folder(base + u"/locked"_s), m_file(m_folder + u"/results.csv"_s)
    {
        if (!QDir().mkpath(m_folder))
            return;
        if (::geteuid() != 0) {
            m_ready = writeFile(m_file, contents) &&
                      QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::ExeOwner);
            m_chmodded = m_ready;
            return;
        }
        // For root, the contents go to real.csv outside the folder. A 1 MB tmpfs is mounted on the
        // folder, an empty results.csv is made on it as a mount point, the tmpfs is remounted
        // read-only, and real.csv is bind-mounted over that one name.
        const QString real = base + u"/real.csv"_s;
        if (!writeFile(real, contents) ||
            !runs(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"none"_s, m_folder}))
            return;
        // Prepending keeps the mounts latest first. The destructor then unmounts the file's bind
        // mount before the tmpfs under it, and any mount made before a later failed step is still
        // undone.
        m_mounts.prepend(m_folder);
        if (!writeFile(m_file, {}) || !runs(u"mount"_s, {u"-o"_s, u"remount,ro"_s, m_folder}) ||
            !runs(u"mount"_s, {u"--bind"_s, real, m_file}))
            return;
        m_mounts.prepend(m_file);
        m_ready = true;
    }
    ~FolderWithoutNewFiles()
    {
        for (const QString &mount : m_mounts)
            runs(u"umount"_s, {mount});
        // Write permission is given back so that QTemporaryDir can remove the file and the folder
        // afterwards.
        if (m_chmodded)
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A copy would run the umounts and the permission change a second time.
    FolderWithoutNewFiles(const FolderWithoutNewFiles &) = delete;
    FolderWithoutNewFiles &operator=(const FolderWithoutNewFiles &) = delete;

    // Whether it could be arranged, and the folder really takes no file while results.csv
    // takes bytes.
    bool ready() const
    {
        QFile file(m_file);
        QTemporaryFile probe(m_folder + u"/probe-XXXXXX"_s);
        // ready() checks the result rather than the steps: results.csv must open for appending and
        // the probe file must fail to be made. A probe that does get made is removed by
        // QTemporaryFile when it goes out of scope.
        return m_ready && file.open(QIODevice::ReadWrite | QIODevice::Append) && !probe.open();
    }
    const QString &file() const { return m_file; }

private:
    QString m_folder;
    QString m_file;
    // Mount points to undo, latest first.
    QStringList m_mounts;
    bool m_ready = false;
    // Set only when the chmod path succeeded, so the destructor restores permissions only then.
    bool m_chmodded = false;
};

} // namespace

class TestLongRuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutAndResumed_data();
    void cutAndResumed();
    void hangingRowHoldsNoOtherBack_data();
    void hangingRowHoldsNoOtherBack();
    void foreignFileRefusedAndUntouched();
    void unknownIsNoAnswer();
    void spreadsheetSavedCsvContinued_data();
    void spreadsheetSavedCsvContinued();
    void recordCutInTheMiddleIsAskedAgain();
    void fileOfAnEarlierVersionContinued_data();
    void fileOfAnEarlierVersionContinued();
    void halfLineLeftByACutIsRepaired();
    void linkWrittenThrough_data();
    void linkWrittenThrough();
    void inputIsNotAnOutput();
    void appendStartsOnANewLine_data();
    void appendStartsOnANewLine();
    void closedPipeStopsTheRun();
    void secondInterruptKeepsTheAttempts();
    void closedStandardOutputRefused();
    void endlessInputRefused();
    void secondRunOnTheSameOutputRefused_data();
    void secondRunOnTheSameOutputRefused();
    void runsStartedTogetherWriteOneHeader();
    void existingOutputNeedsAnOption_data();
    void existingOutputNeedsAnOption();
    void folderWithoutNewFilesRefusedFirst_data();
    void folderWithoutNewFilesRefusedFirst();
    void pipesAsInputAndOutput_data();
    void pipesAsInputAndOutput();
    void resumeOnAPipeRefused();
    void standardInputThatCannotBeRead_data();
    void standardInputThatCannotBeRead();
};

void TestLongRuns::cutAndResumed_data()
{
    QTest::addColumn<QString>("format");
    // How each run before the last is cut off: a signal, or 0 for a disk that fills up.
    QTest::addColumn<QList<int>>("cuts");

    // Each list holds one cut per run before the last. After the last cut, a final --resume run
    // finishes the list.
    QTest::newRow("kill -9") << u"csv"_s << QList<int>{SIGKILL};
    QTest::newRow("kill -9, jsonl") << u"jsonl"_s << QList<int>{SIGKILL};
    QTest::newRow("kill -9, csv in GBK") << u"gbk csv"_s << QList<int>{SIGKILL};
    QTest::newRow("SIGINT") << u"csv"_s << QList<int>{SIGINT};
    QTest::newRow("SIGTERM") << u"jsonl"_s << QList<int>{SIGTERM};
    QTest::newRow("SIGHUP (terminal closed)") << u"csv"_s << QList<int>{SIGHUP};
    QTest::newRow("disk full") << u"csv"_s << QList<int>{0};
    // The first run is killed, the second run, itself a --resume, is interrupted, and a third run
    // completes the file.
    QTest::newRow("a resume cut off too") << u"csv"_s << QList<int>{SIGKILL, SIGINT};
}

void TestLongRuns::cutAndResumed()
{
    QFETCH(QString, format);
    QFETCH(QList<int>, cuts);
    // Both csv rows write csv, and only the GBK row adds --encoding gbk.
    const bool csv = format != u"jsonl";
    const QStringList encoding =
        format == u"gbk csv" ? QStringList{u"--encoding"_s, u"gbk"_s} : QStringList();

    LookupSite site;
    // A 40 ms delay per answer keeps the run going long enough to be cut while rows remain.
    site.setAnswerDelay(40);
    givePages(site, kRows);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(kRows)));
    const QString extension = csv ? u".csv"_s : u".jsonl"_s;

    // What one uninterrupted run writes, against a site of its own.
    const QString reference = dir.filePath(u"reference"_s + extension);
    LookupSite other;
    givePages(other, kRows);
    QCOMPARE(
        runCli(other, QStringList{input, u"--output"_s, reference, u"--quiet"_s} + encoding).status,
        0);

    const QString output = dir.filePath(u"results"_s + extension);
    const QStringList arguments =
        QStringList{input, u"--output"_s, output, u"--resume"_s, u"--quiet"_s} + encoding;
    for (qsizetype run = 0; run < cuts.size(); ++run) {
        const int cut = cuts[run];
        // Measured per run, so each cut waits for progress made by this run rather than counting
        // the earlier ones.
        const qsizetype askedBefore = site.asked().size();
        const qint64 sizeBefore = sizeOf(output);
        QProcess program;
        // A limit that lets the header and some rows in, a few more than the file has.
        // The full disk's run also says what it wrote.
        QStringList runArguments = arguments;
        // Only the disk-full run drops --quiet, so its summary on standard error can be checked.
        if (cut == 0)
            runArguments.removeAll(u"--quiet"_s);
        // On the first run sizeBefore is 0, so the file stops at 1200 bytes: room for the header
        // and some rows, but not all 60.
        startCli(program, site, runArguments, cut == 0 ? sizeBefore + 1200 : 0);
        QVERIFY(program.waitForStarted());
        if (cut == SIGKILL) {
            // Cut once some rows have reached the file.
            QTRY_VERIFY_WITH_TIMEOUT(sizeOf(output) > sizeBefore + 200, 20000);
            ::kill(pid_t(program.processId()), SIGKILL);
            QVERIFY(program.waitForFinished());
            QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        } else if (cut != 0) {
            // At least 8 new requests must have gone out before the signal. The program is
            // expected to catch it and end with status 3.
            QTRY_VERIFY_WITH_TIMEOUT(site.asked().size() >= askedBefore + 8, 20000);
            ::kill(pid_t(program.processId()), cut);
            const Finished stopped = finish(program);
            // Stopped, with everything it got written: not every row was asked.
            QCOMPARE(stopped.status, 3);
        } else {
            const Finished full = finish(program);
            QCOMPARE(full.status, 1);
            // The message reports that the file has reached the largest size the system allows,
            // and the status is 1.
            QVERIFY2(QString::fromUtf8(full.err).contains(u"文件已达到系统允许的最大大小"_s),
                     full.err.constData());
            // The summary counts the rows that reached the file, and says how many did not.
            const int inFile = int(answeredIn(output, csv, u"utf-8-sig"_s).size());
            const QString err = QString::fromUtf8(full.err);
            // The summary's registered count must equal the rows actually found in the file. The
            // rest, 60 minus that count, are reported as results that could not be written to the
            // output.
            QVERIFY2(err.contains(u"已备案 %1，"_s.arg(inFile)), full.err.constData());
            QVERIFY2(err.contains(u"；%1 个域名的结果未能写入输出"_s.arg(kRows - inFile)),
                     full.err.constData());
        }
        // Python reads the default output with utf-8-sig and the GBK run's output with gbk.
        const QString pythonEncoding = encoding.isEmpty() ? u"utf-8-sig"_s : u"gbk"_s;
        QVERIFY2(wellFormed(output, csv, pythonEncoding),
                 fileContents(output).right(300).constData());
        const QSet<QString> answered = answeredIn(output, csv, pythonEncoding);
        // Every cut must leave some rows unanswered, or the resume that follows proves nothing.
        QVERIFY(answered.size() < kRows);

        // The next run asks only what has no answer yet.
        const qsizetype askedAtResume = site.asked().size();
        // Only the last cut is followed here by a finishing run. An earlier cut is followed by the
        // next loop pass, which also runs with --resume.
        if (run == cuts.size() - 1) {
            const Finished resumed = runCli(site, arguments);
            QCOMPARE(resumed.status, 0);
            const QStringList askedAgain = site.asked().mid(askedAtResume);
            // No domain already answered may be asked again. The counts adding up to 60 then mean
            // that the missing rows were the ones asked.
            for (const QString &domain : askedAgain)
                QVERIFY2(!answered.contains(domain), qPrintable(domain));
            QCOMPARE(askedAgain.size() + answered.size(), kRows);
        }
    }
    // As if one run had done it all: every row once, in list order.
    QCOMPARE(withoutTimes(fileContents(output)).split(u'\n'),
             withoutTimes(fileContents(reference)).split(u'\n'));
}

void TestLongRuns::hangingRowHoldsNoOtherBack_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("csv") << u".csv"_s;
    QTest::newRow("jsonl") << u".jsonl"_s;
}

void TestLongRuns::hangingRowHoldsNoOtherBack()
{
    QFETCH(QString, extension);
    const bool csv = extension == u".csv";
    LookupSite site;
    givePages(site, kRows);
    // The first row never gets its answer.
    site.hold(u"row1.example"_s);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(kRows)));
    const QString output = dir.filePath(u"results"_s + extension);
    QProcess program;
    // Two jobs let the other rows go on while row1 is held.
    startCli(program, site, {input, u"--output"_s, output, u"--jobs"_s, u"2"_s, u"--quiet"_s});
    QVERIFY(program.waitForStarted());
    // All 60 requests, the held one included, must have gone out.
    QTRY_COMPARE_WITH_TIMEOUT(site.asked().size(), kRows, 20000);
    // Every other answer came more than a second before the cut: all are on the disk.
    QTest::qWait(1500);
    ::kill(pid_t(program.processId()), SIGKILL);
    QVERIFY(program.waitForFinished());
    // Released only after the process is dead, so the site stops holding the request.
    site.release();
    QCOMPARE(answeredIn(output, csv, u"utf-8-sig"_s).size(), kRows - 1);

    // Continued, the file is as one run would have left it: every row once, in list order.
    const Finished resumed = runCli(site, {input, u"--output"_s, output, u"--resume"_s});
    QCOMPARE(resumed.status, 0);
    // Only row1 is asked on resume, so it is the last domain the site saw.
    QCOMPARE(site.asked().last(), u"row1.example"_s);
    // The summary tells what came from the earlier run and what was asked now.
    QVERIFY2(QString::fromUtf8(resumed.err)
                 .contains(u"其中 %1 行沿用上次的结果，本次查询 1 行"_s.arg(kRows - 1)),
             resumed.err.constData());
    QStringList domains;
    if (csv) {
        // mid(1) drops the header. value(1) gives an empty string for a short row, which then
        // fails the comparison.
        for (const QStringList &fields : csvRows(output, u"utf-8-sig"_s).mid(1))
            domains.append(fields.value(1));
    } else {
        for (const QJsonObject &record : jsonlRecords(output))
            domains.append(record.value(u"domain"_s).toString());
    }
    QStringList expected;
    for (int i = 1; i <= kRows; ++i)
        expected.append(u"row%1.example"_s.arg(i));
    // The resumed file holds every row once, in list order, with row1 moved to its place at the
    // front.
    QCOMPARE(domains, expected);
}

void TestLongRuns::foreignFileRefusedAndUntouched()
{
    LookupSite site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(3)));
    const QString other = dir.filePath(u"other.txt"_s);
    QVERIFY(writeFile(other, "a.example\nb.example\n"));
    const QString output = dir.filePath(u"results.csv"_s);
    // This output belongs to a two-domain list, so resuming it with the three-domain list must be
    // refused.
    QCOMPARE(runCli(site, {other, u"--output"_s, output, u"--quiet"_s}).status, 0);
    const QByteArray before = fileContents(output);

    const Finished refused = runCli(site, {input, u"--output"_s, output, u"--resume"_s});

    // Status 2 with a message saying the file is not the results of this domain list. The file
    // keeps every byte, and the site saw only the 2 requests of the first run.
    QCOMPARE(refused.status, 2);
    QVERIFY2(QString::fromUtf8(refused.err).contains(u"不是这个域名列表的结果"_s),
             refused.err.constData());
    QCOMPARE(fileContents(output), before);
    QCOMPARE(site.asked().size(), 2);
}

void TestLongRuns::unknownIsNoAnswer()
{
    LookupSite site;
    const QString throttled = u"<html><body>访问过于频繁，请稍后再试</body></html>"_s;
    site.setPage(u"row1.example"_s, LookupSite::registeredPage(u"京ICP备1号"_s));
    site.setPage(u"row2.example"_s, LookupSite::registeredPage(u"京ICP备2号"_s));
    site.setPage(u"row3.example"_s, throttled);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(3)));
    const QString output = dir.filePath(u"results.jsonl"_s);
    // Rows 1 and 2 get numbers 1 and 2, but row 3 meets the throttle page, so the run ends with
    // status 3.
    QCOMPARE(runCli(site, {input, u"--output"_s, output, u"--quiet"_s}).status, 3);

    // A second run into the same file meets the throttle on every row.
    for (const QString &domain : {u"row1.example"_s, u"row2.example"_s})
        site.setPage(domain, throttled);
    // --append writes a second set of records after the first, this time all unknown.
    QCOMPARE(runCli(site, {input, u"--output"_s, output, u"--append"_s, u"--quiet"_s}).status, 3);

    // Continued once the site answers again: the row that never had an answer is asked again,
    // and the numbers of the first run are kept over the later unknowns.
    site.setPage(u"row3.example"_s, LookupSite::registeredPage(u"京ICP备3号"_s));
    const qsizetype askedBefore = site.asked().size();
    // Rows 1 and 2 each hold an answer followed by an unknown. The resume keeps the answer and
    // asks only row 3, which never had one.
    QCOMPARE(runCli(site, {input, u"--output"_s, output, u"--resume"_s, u"--quiet"_s}).status, 0);
    QCOMPARE(site.asked().mid(askedBefore), QStringList{u"row3.example"_s});
    QStringList numbers;
    for (const QJsonObject &record : jsonlRecords(output))
        numbers.append(record.value(u"number"_s).toString());
    // The resumed file is rewritten to one record per row, in list order.
    QCOMPARE(numbers, (QStringList{u"京ICP备1号"_s, u"京ICP备2号"_s, u"京ICP备3号"_s}));
}

void TestLongRuns::spreadsheetSavedCsvContinued_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("with byte-order mark") << u"utf-8-sig"_s;
    QTest::newRow("without") << u"utf-8"_s;
}

void TestLongRuns::spreadsheetSavedCsvContinued()
{
    QFETCH(QString, encoding);
    LookupSite site;
    givePages(site, 4);
    // row3 gets an empty page and no retries, so it stays unanswered and the run ends with status
    // 3.
    site.setPage(u"row3.example"_s, QString());
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(4)));
    const QString output = dir.filePath(u"results.csv"_s);
    QCOMPARE(
        runCli(site, {input, u"--output"_s, output, u"--retries"_s, u"0"_s, u"--quiet"_s}).status,
        3);

    // Opened and saved again by a spreadsheet: every cell quoted, rows of empty cells after.
    QProcess python;
    // The script reads the file with utf-8-sig and writes it back in the given encoding, with
    // every cell quoted. It then adds two rows of eight empty cells, shorter than the 12-column
    // rows.
    python.start(u"python3"_s,
                 {u"-c"_s,
                  u"import csv, sys\n"
                  u"rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig')))\n"
                  u"with open(sys.argv[1], 'w', newline='', encoding=sys.argv[2]) as f:\n"
                  u"    w = csv.writer(f, quoting=csv.QUOTE_ALL)\n"
                  u"    w.writerows(rows + [[''] * 8, [''] * 8])\n"_s,
                  output, encoding});
    QVERIFY(python.waitForFinished() && python.exitCode() == 0);
    // Confirms the rewrite really quoted the cells.
    QVERIFY(fileContents(output).contains("\"row1.example\""));

    site.setPage(u"row3.example"_s, LookupSite::registeredPage(u"京ICP备3号"_s));
    const qsizetype askedBefore = site.asked().size();
    QCOMPARE(runCli(site, {input, u"--output"_s, output, u"--resume"_s, u"--quiet"_s}).status, 0);
    // Quoted cells and an optional byte-order mark still let the resume recognise rows 1, 2 and 4,
    // so only row3 is asked.
    QCOMPARE(site.asked().mid(askedBefore), QStringList{u"row3.example"_s});
    // Put right: every row once, in list order, with its answer.
    const QList<QStringList> rows = csvRows(output, u"utf-8-sig"_s);
    // Five rows: the header and four data rows. The trailing empty rows are gone.
    QCOMPARE(rows.size(), 5);
    for (int row = 1; row <= 4; ++row) {
        QCOMPARE(rows[row].value(1), u"row%1.example"_s.arg(row));
        QCOMPARE(rows[row].value(4), u"已备案"_s);
    }
}

void TestLongRuns::recordCutInTheMiddleIsAskedAgain()
{
    LookupSite site;
    givePages(site, 4);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(4)));
    const QString output = dir.filePath(u"results.jsonl"_s);
    QCOMPARE(runCli(site, {input, u"--output"_s, output, u"--quiet"_s}).status, 0);
    // A cut halfway through the second record, then a plain run appended after it.
    QList<QByteArray> lines = fileContents(output).split('\n');
    // Keeps half of the second record and writes the first two lines without a final newline. The
    // appending run then writes all four records after them.
    lines[1] = lines[1].left(lines[1].size() / 2);
    QVERIFY(writeFile(output, lines.mid(0, 2).join('\n')));
    QCOMPARE(runCli(site, {input, u"--output"_s, output, u"--append"_s, u"--quiet"_s}).status, 0);
    // More than four lines means the file now holds the cut record and repeated rows.
    QVERIFY(fileContents(output).split('\n').size() > 4);

    // Continued: the cut record is passed over with a word, the file is put right.
    const Finished resumed = runCli(site, {input, u"--output"_s, output, u"--resume"_s});
    QCOMPARE(resumed.status, 0);
    QVERIFY2(QString::fromUtf8(resumed.err).contains(u"第 2 行是被截断的记录"_s),
             resumed.err.constData());
    QStringList domains;
    // Every record parses, so the cut line is gone. The four domains appear once each in list
    // order, with the appended duplicates joined.
    for (const QJsonObject &record : jsonlRecords(output)) {
        QVERIFY2(!record.isEmpty(), fileContents(output).constData());
        domains.append(record.value(u"domain"_s).toString());
    }
    QCOMPARE(domains, (QStringList{u"row1.example"_s, u"row2.example"_s, u"row3.example"_s,
                                   u"row4.example"_s}));
}

void TestLongRuns::fileOfAnEarlierVersionContinued_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("earlier");
    // Two rows answered by a version that wrote no source columns.
    QTest::newRow("csv")
        << u".csv"_s
        << QByteArray("\xef\xbb\xbf" +
                      u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间\r\n"
                      u"1,row1.example,京ICP备1号,查询完毕,已备案,,1,2026-12-01T02:00:00Z\r\n"
                      u"2,row2.example,,查询完毕,未备案,,1,2026-12-01T02:00:01Z\r\n"_s.toUtf8());
    QTest::newRow("jsonl")
        << u".jsonl"_s
        << u"{\"position\":1,\"domain\":\"row1.example\",\"verdict\":\"registered\",\"number\":"
           u"\"京ICP备1号\",\"status\":\"查询完毕\",\"reason\":null,\"attempts\":1,\"checked_at\":"
           u"\"2026-12-01T02:00:00Z\"}\n"
           u"{\"position\":2,\"domain\":\"row2.example\",\"verdict\":\"unregistered\",\"number\":"
           u"null,\"status\":\"查询完毕\",\"reason\":null,\"attempts\":1,\"checked_at\":"
           u"\"2026-12-01T02:00:01Z\"}\n"_s.toUtf8();
}

void TestLongRuns::fileOfAnEarlierVersionContinued()
{
    QFETCH(QString, extension);
    QFETCH(QByteArray, earlier);
    LookupSite site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(3)));
    const QString output = dir.filePath(u"results"_s + extension);
    QVERIFY(writeFile(output, earlier));

    QCOMPARE(runCli(site, {input, u"--output"_s, output, u"--resume"_s, u"--quiet"_s}).status, 0);
    // Rows 1 and 2 already have answers in the file, so only row3 is asked.
    QCOMPARE(site.asked(), QStringList{u"row3.example"_s});
    // Put in order as this version writes it: the earlier answers kept, with today's columns.
    LookupSite other;
    const QString reference = dir.filePath(u"reference"_s + extension);
    QCOMPARE(runCli(other, {input, u"--output"_s, reference, u"--quiet"_s}).status, 0);
    const QList<QByteArray> lines = fileContents(output).split('\n');
    const QList<QByteArray> expected = fileContents(reference).split('\n');
    QCOMPARE(lines.size(), expected.size());
    const int firstRow = extension == u".csv" ? 1 : 0;
    // The first three bytes match: for csv the byte-order mark, for jsonl the opening of the first
    // record.
    QCOMPARE(lines[0].left(3), expected[0].left(3));
    // The kept answers are still present: row 1's number and row 2's unregistered verdict.
    QVERIFY(lines[firstRow].contains("京ICP备1号"));
    QVERIFY(lines[firstRow + 1].contains(extension == u".csv" ? "未备案" : "unregistered"));
    // Every record has the columns of today.
    for (int line = 0; line + 1 < lines.size(); ++line) {
        if (extension == u".csv")
            QCOMPARE(lines[line].count(','), expected[line].count(','));
        else
            QVERIFY2(lines[line].contains("\"holder_kind\":"), lines[line].constData());
    }
}

void TestLongRuns::halfLineLeftByACutIsRepaired()
{
    LookupSite site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(4)));
    const QString reference = dir.filePath(u"reference.jsonl"_s);
    // A fresh LookupSite with no pages makes the reference, like the empty site used for the
    // resume, so both runs get the same answers.
    QCOMPARE(runCli(LookupSite(), {input, u"--output"_s, reference, u"--quiet"_s}).status, 0);
    // Two whole records, and half of the third as a power cut can leave it.
    const QList<QByteArray> lines = fileContents(reference).split('\n');
    const QString output = dir.filePath(u"results.jsonl"_s);
    // The third record is cut to 20 bytes with no newline, as a power cut can leave it.
    QVERIFY(writeFile(output, lines[0] + '\n' + lines[1] + '\n' + lines[2].left(20)));

    QCOMPARE(runCli(site, {input, u"--output"_s, output, u"--resume"_s, u"--quiet"_s}).status, 0);

    // The half line is dropped and its row asked again, leaving the file equal to one full run
    // apart from times.
    QCOMPARE(withoutTimes(fileContents(output)), withoutTimes(fileContents(reference)));
}

void TestLongRuns::linkWrittenThrough_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("link to a file") << false;
    QTest::newRow("dangling link") << true;
}

void TestLongRuns::linkWrittenThrough()
{
    QFETCH(bool, dangling);
    LookupSite site;
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"real"_s));
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(2)));
    const QString target = dir.filePath(u"real/results.jsonl"_s);
    // In the dangling case the target does not exist until the program writes it through the link.
    if (!dangling)
        QVERIFY(writeFile(target, "{\"earlier\":true}\n"));
    const QString link = dir.filePath(u"results.jsonl"_s);
    QVERIFY(QFile::link(target, link));

    QCOMPARE(runCli(site, {input, u"--output"_s, link, u"--append"_s, u"--quiet"_s}).status, 0);

    // The link stays a link to the same target, so the program wrote through it rather than
    // replacing it.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    const QList<QByteArray> lines = fileContents(target).split('\n');
    // Dangling: two records and the empty tail make 3 pieces. Otherwise the earlier line adds one
    // more, making 4, and row1 follows it.
    QCOMPARE(lines.size(), dangling ? 3 : 4);
    QVERIFY(lines[dangling ? 0 : 1].contains("\"row1.example\""));
}

void TestLongRuns::inputIsNotAnOutput()
{
    LookupSite site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(2)));
    const QString sameByLink = dir.filePath(u"link.txt"_s);
    QVERIFY(QFile::link(input, sameByLink));

    // The input itself and a symlink to it are both recognised as the input.
    for (const QString &output : {input, sameByLink}) {
        const Finished refused = runCli(site, {input, u"--output"_s, output});
        // Status 2 with a message that the output is the input domain list. The input keeps its
        // bytes and nothing is asked.
        QCOMPARE(refused.status, 2);
        QVERIFY2(QString::fromUtf8(refused.err).contains(u"就是输入的域名列表"_s),
                 refused.err.constData());
    }
    QCOMPARE(fileContents(input), listOf(2));
    QVERIFY(site.asked().isEmpty());
}

void TestLongRuns::appendStartsOnANewLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("expectedStart");

    // The existing line has no newline, so one is added before the first record, which stays on a
    // line of its own.
    QTest::newRow("jsonl after a line without its end")
        << u"r.jsonl"_s << QByteArray("{\"cut\":") << QByteArray("{\"cut\":\n{\"position\":1,");
    // A file that is not a header of this program's own gets a newline and then a full header.
    QTest::newRow("csv after a line without its end")
        << u"r.csv"_s << QByteArray("note") << QByteArray("note\r\n编号,域名,");
    // A file holding exactly its own header gets no second header. The first row, "1,", follows
    // straight after it.
    QTest::newRow("csv after its own header")
        << u"r.csv"_s
        << QByteArray("\xef\xbb\xbf") +
               u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间,来源,主办单位,单位性质,审核日期\r\n"_s
                   .toUtf8()
        << QByteArray("\xef\xbb\xbf") +
               u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间,来源,主办单位,单位性质,审核日期\r\n1,"_s
                   .toUtf8();
}

void TestLongRuns::appendStartsOnANewLine()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, expectedStart);
    LookupSite site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(1)));
    const QString output = dir.filePath(name);
    QVERIFY(writeFile(output, existing));

    QCOMPARE(runCli(site, {input, u"--output"_s, output, u"--append"_s, u"--quiet"_s}).status, 0);

    const QByteArray written = fileContents(output);
    QVERIFY2(written.startsWith(expectedStart), written.constData());
}

void TestLongRuns::closedPipeStopsTheRun()
{
    LookupSite site;
    site.setAnswerDelay(50);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(kRows)));
    // "| head -1": the reader takes a line and goes.
    QProcess shell;
    shell.setProcessEnvironment(headless(site.host()));
    // $0 is the program and $1 the list. After head exits, PIPESTATUS[0] gives the program's
    // status, echoed to standard error.
    shell.start(u"bash"_s, {u"-c"_s,
                            u"\"$0\" \"$1\" --format jsonl | head -1; "
                            u"echo \"exit ${PIPESTATUS[0]}\" >&2"_s,
                            QStringLiteral(BEIAN_CLI_PROGRAM), input});
    const Finished stopped = finish(shell);

    // head passes on exactly one line.
    QCOMPARE(stopped.out.count('\n'), 1);
    const QString said = QString::fromUtf8(stopped.err);
    // The program reports that the program at the other end of the pipe has exited, and ends with
    // status 1.
    QVERIFY2(said.contains(u"管道另一端的程序已经退出"_s), qPrintable(said));
    QVERIFY2(said.endsWith(u"exit 1\n"_s), qPrintable(said));
    // Stopped at once, not at the end of the list.
    QVERIFY2(site.asked().size() < kRows / 2, qPrintable(QString::number(site.asked().size())));
}

void TestLongRuns::secondInterruptKeepsTheAttempts()
{
    LookupSite site;
    givePages(site, 4);
    // With two jobs, row1 is answered and then rows 2 and 3 are both held, so row4 never starts.
    site.hold(u"row2.example"_s);
    site.hold(u"row3.example"_s);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(4)));
    const QString output = dir.filePath(u"results.jsonl"_s);
    QProcess program;
    startCli(program, site, {input, u"--output"_s, output, u"--jobs"_s, u"2"_s, u"--quiet"_s});
    QVERIFY(program.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(site.waiting(), 2, 20000);
    // The first stops new rows; the second ends the two on their way at once.
    ::kill(pid_t(program.processId()), SIGINT);
    QTest::qWait(100);
    ::kill(pid_t(program.processId()), SIGINT);
    const Finished stopped = finish(program);
    site.release();
    // Status 3: the run stopped before every row was answered.
    QCOMPARE(stopped.status, 3);

    const QList<QJsonObject> records = jsonlRecords(output);
    // All four rows get a record, even the ones without an answer.
    QCOMPARE(records.size(), 4);
    const auto verdictAndAttempts = [&](int row) {
        return std::pair(records[row].value(u"verdict"_s).toString(),
                         records[row].value(u"attempts"_s).toInt(-1));
    };
    QCOMPARE(verdictAndAttempts(0), std::pair(u"registered"_s, 1));
    // Their requests went out, and count, though no answer came.
    QCOMPARE(verdictAndAttempts(1), std::pair(u"not-asked"_s, 1));
    QCOMPARE(verdictAndAttempts(2), std::pair(u"not-asked"_s, 1));
    QVERIFY(records[1].value(u"checked_at"_s).isNull());
    // The row never started was not asked at all.
    QCOMPARE(verdictAndAttempts(3), std::pair(u"not-asked"_s, 0));
}

void TestLongRuns::closedStandardOutputRefused()
{
    LookupSite site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(3)));
    QProcess shell;
    shell.setProcessEnvironment(headless(site.host()));
    // exec >&- closes file descriptor 1 before the program starts. With no --output the results
    // would go there.
    shell.start(u"bash"_s, {u"-c"_s, u"exec >&- ; exec \"$0\" \"$1\""_s,
                            QStringLiteral(BEIAN_CLI_PROGRAM), input});
    const Finished refused = finish(shell);

    // Refused with status 1 and a message that standard output is closed, before any request.
    QCOMPARE(refused.status, 1);
    QVERIFY2(QString::fromUtf8(refused.err).contains(u"标准输出已关闭"_s), refused.err.constData());
    QVERIFY(site.asked().isEmpty());
}

void TestLongRuns::endlessInputRefused()
{
#ifdef BEIAN_ASAN
    // The address-space limit below would stop the program under AddressSanitizer before the
    // import's own budget does.
    QSKIP("AddressSanitizer reserves more address space than the limit this test sets");
#endif
    LookupSite site;
    QProcess shell;
    shell.setProcessEnvironment(headless(site.host()));
    // An endless source, and an address-space limit that the import's budget keeps well under.
    shell.start(u"bash"_s, {u"-c"_s, u"yes example.com | prlimit --as=1500000000 -- \"$0\" -"_s,
                            QStringLiteral(BEIAN_CLI_PROGRAM)});
    const Finished refused = finish(shell);

    // Status 1 with a message that memory cannot hold the list, and no request made.
    QCOMPARE(refused.status, 1);
    QVERIFY2(QString::fromUtf8(refused.err).contains(u"内存容纳不下"_s), refused.err.constData());
    QVERIFY(site.asked().isEmpty());
}

void TestLongRuns::secondRunOnTheSameOutputRefused_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("a plain second run") << QStringList();
    QTest::newRow("a second run that appends") << QStringList{u"--append"_s};
    QTest::newRow("a second run that would continue") << QStringList{u"--resume"_s};
}

void TestLongRuns::secondRunOnTheSameOutputRefused()
{
    QFETCH(QStringList, options);
    LookupSite site;
    givePages(site, 3);
    // row2 is held, so the first run keeps the output open with only row1 written.
    site.hold(u"row2.example"_s);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(3)));
    const QString output = dir.filePath(u"results.csv"_s);
    QProcess first;
    startCli(first, site, {input, u"--output"_s, output, u"--quiet"_s});
    QVERIFY(first.waitForStarted());
    // Row 1 on the disk and row 2 waiting: nothing more comes until the site lets it go.
    QTRY_VERIFY_WITH_TIMEOUT(fileContents(output).contains("row1.example"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(site.waiting(), 1, 20000);
    const QByteArray before = fileContents(output);
    const qsizetype askedBefore = site.asked().size();

    // The second run is refused whatever its options, with status 2 and a message that the file is
    // being written by another query. The file and the request count stay unchanged.
    const Finished second = runCli(site, QStringList{input, u"--output"_s, output} + options);

    QCOMPARE(second.status, 2);
    const QString said = QString::fromUtf8(second.err);
    QVERIFY2(said.contains(u"文件“%1”正在被另一次查询写入"_s.arg(output)), qPrintable(said));
    QCOMPARE(fileContents(output), before);
    QCOMPARE(site.asked().size(), askedBefore);

    // The first run goes on as if nothing had happened.
    site.release();
    QCOMPARE(finish(first).status, 0);
    QCOMPARE(csvRowsWithoutTimes(output), oneRunOf(3));
}

void TestLongRuns::runsStartedTogetherWriteOneHeader()
{
    LookupSite site;
    givePages(site, 3);
    // row1 is held, so the run that wins the file waits for its first answer and is still running
    // when the other is refused.
    site.hold(u"row1.example"_s);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(3)));
    const QString output = dir.filePath(u"results.csv"_s);
    QProcess one;
    QProcess other;
    startCli(one, site, {input, u"--output"_s, output, u"--quiet"_s});
    startCli(other, site, {input, u"--output"_s, output, u"--quiet"_s});
    QVERIFY(one.waitForStarted());
    QVERIFY(other.waitForStarted());

    // Whichever came second is refused at once; the other waits for its first answer.
    QTRY_VERIFY_WITH_TIMEOUT(
        one.state() == QProcess::NotRunning || other.state() == QProcess::NotRunning, 20000);
    // The run that ended first is taken as the refused one, and the other as the one writing.
    QProcess &refused = one.state() == QProcess::NotRunning ? one : other;
    QProcess &writing = &refused == &one ? other : one;
    QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
    QCOMPARE(refused.exitCode(), 2);
    const QString said = QString::fromUtf8(refused.readAllStandardError());
    QVERIFY2(said.contains(u"正在被另一次查询写入"_s), qPrintable(said));

    site.release();
    QCOMPARE(finish(writing).status, 0);
    // Exactly one header in the file. Only the winner asked, each row once.
    QCOMPARE(fileContents(output).count(u"编号,域名"_s.toUtf8()), 1);
    QCOMPARE(csvRowsWithoutTimes(output), oneRunOf(3));
    QCOMPARE(site.asked(), (QStringList{u"row1.example"_s, u"row2.example"_s, u"row3.example"_s}));
}

void TestLongRuns::existingOutputNeedsAnOption_data()
{
    QTest::addColumn<QString>("file"); // "missing", "empty" or "results": one run's results
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");

    const QStringList none;
    const QStringList append{u"--append"_s};
    const QStringList resume{u"--resume"_s};
    QTest::newRow("no file") << u"missing"_s << none << 0;
    QTest::newRow("no file, --append") << u"missing"_s << append << 0;
    QTest::newRow("no file, --resume") << u"missing"_s << resume << 0;
    QTest::newRow("empty file") << u"empty"_s << none << 0;
    QTest::newRow("empty file, --append") << u"empty"_s << append << 0;
    QTest::newRow("empty file, --resume") << u"empty"_s << resume << 0;
    QTest::newRow("file with results refused") << u"results"_s << none << 2;
    QTest::newRow("file with results, --append") << u"results"_s << append << 0;
    QTest::newRow("file with results, --resume") << u"results"_s << resume << 0;
}

void TestLongRuns::existingOutputNeedsAnOption()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(3)));
    const QString output = dir.filePath(u"results.csv"_s);
    // The earlier run uses its own site, so its requests are not counted in site.asked().
    if (file == u"results") {
        LookupSite earlier;
        givePages(earlier, 3);
        QCOMPARE(runCli(earlier, {input, u"--output"_s, output, u"--quiet"_s}).status, 0);
    } else if (file == u"empty") {
        QVERIFY(writeFile(output, {}));
    }
    const QByteArray before = fileContents(output);
    LookupSite site;
    givePages(site, 3);

    const Finished run = runCli(site, QStringList{input, u"--output"_s, output} + options);

    QCOMPARE(run.status, status);
    // Refused with status 2. The message says the file already has content and names both --append
    // and --resume. The file is untouched and nothing is asked.
    if (status == 2) {
        const QString said = QString::fromUtf8(run.err);
        QVERIFY2(said.contains(u"文件“%1”中已有内容"_s.arg(output)), qPrintable(said));
        QVERIFY2(said.contains(u"--append"_s) && said.contains(u"--resume"_s), qPrintable(said));
        QCOMPARE(fileContents(output), before);
        QVERIFY(site.asked().isEmpty());
        return;
    }
    QList<QStringList> expected = oneRunOf(3);
    // Appending after a full file keeps the old bytes as a prefix and adds rows 1 to 3 again,
    // under the existing header.
    if (file == u"results" && options == QStringList{u"--append"_s}) {
        // A second run after the first, under the same header.
        expected += oneRunOf(3).mid(1);
        QVERIFY(fileContents(output).startsWith(before));
    }
    QCOMPARE(csvRowsWithoutTimes(output), expected);
    // Continued, a file that has every answer asks nothing.
    QCOMPARE(site.asked().size(), file == u"results" && !options.contains(u"--append"_s) ? 0 : 3);
}

void TestLongRuns::folderWithoutNewFilesRefusedFirst_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("status");

    // A new csv run into the locked folder is refused with status 1.
    QTest::newRow("csv, a new run") << QStringList() << QByteArray() << 1;
    // The half record would be cut off: it is still there when the run is refused.
    QTest::newRow("jsonl, a cut run continued")
        << QStringList{u"--format"_s, u"jsonl"_s, u"--resume"_s}
        << QByteArray("{\"position\":1,\"domain\":\"row1.exa") << 1;
    // The block is never put in order, so its folder need not take files.
    QTest::newRow("block") << QStringList{u"--format"_s, u"block"_s} << QByteArray() << 0;
}

void TestLongRuns::folderWithoutNewFilesRefusedFirst()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, contents);
    QFETCH(int, status);
    LookupSite site;
    givePages(site, 3);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(3)));
    const FolderWithoutNewFiles folder(dir.path(), contents);
    if (!folder.ready())
        QSKIP("no folder that takes no new file could be made here (for root: mount not allowed)");

    const Finished run =
        runCli(site, QStringList{input, u"--output"_s, folder.file(), u"--quiet"_s} + options);

    QCOMPARE(run.status, status);
    if (status == 0) {
        QVERIFY(fileContents(folder.file()).contains("row3.example"));
        return;
    }
    // The message says that the folder holding the output cannot have new files. Nothing is asked
    // and the file keeps its bytes.
    QVERIFY2(QString::fromUtf8(run.err).contains(u"它所在的文件夹不能新建文件"_s),
             run.err.constData());
    QVERIFY(site.asked().isEmpty());
    QCOMPARE(fileContents(folder.file()), contents);
}

void TestLongRuns::pipesAsInputAndOutput_data()
{
    // Run by bash with $0 the program, $1 the list, $2 where the pipe's reader puts what it
    // read, $3 a FIFO; ends with the program's status once every reader has finished.
    QTest::addColumn<QString>("script");
    // cat fills the FIFO in the background while the program reads it. The script keeps the
    // program's status, waits for cat, and exits with that status.
    QTest::newRow("FIFO as the input")
        << u"cat \"$1\" > \"$3\" & \"$0\" \"$3\" \"${@:4}\" > \"$2\"; s=$?; wait; exit $s"_s;
    // The program writes into the FIFO while cat copies it to $2.
    QTest::newRow("FIFO as the output")
        << u"cat \"$3\" > \"$2\" & \"$0\" \"$1\" --output \"$3\" \"${@:4}\"; s=$?; wait; exit $s"_s;
    // Process substitution gives the program a /dev/fd path that can be read only once, from the
    // start.
    QTest::newRow("<(command) as the input") << u"\"$0\" <(cat \"$1\") \"${@:4}\" > \"$2\""_s;
    // wait $! waits for the cat in the process substitution, so the copy is complete before the
    // check.
    QTest::newRow(">(command) as the output")
        << u"\"$0\" \"$1\" --output >(cat > \"$2\") \"${@:4}\"; s=$?; wait $!; exit $s"_s;
    QTest::newRow("both through pipes")
        << u"\"$0\" <(cat \"$1\") --output >(cat > \"$2\") \"${@:4}\"; s=$?; wait $!; exit $s"_s;
}

void TestLongRuns::pipesAsInputAndOutput()
{
    QFETCH(QString, script);
    LookupSite site;
    givePages(site, kRows);
    // Rows end out of order: a pipe still gets them in list order.
    site.setAnswerDelay(20);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(kRows)));
    const QString fifo = dir.filePath(u"fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QStringList options{u"--format"_s, u"csv"_s, u"--jobs"_s, u"4"_s, u"--quiet"_s};
    // The reference run writes to standard output and asks all 60 rows too, which gives the 2 *
    // kRows requests in total.
    const Finished reference = runCli(site, QStringList{input} + options);
    QCOMPARE(reference.status, 0);
    const QString copy = dir.filePath(u"copy.csv"_s);

    QProcess shell;
    shell.setProcessEnvironment(headless(site.host()));
    shell.start(u"bash"_s,
                QStringList{u"-c"_s, script, QStringLiteral(BEIAN_CLI_PROGRAM), input, copy, fifo} +
                    options);
    const Finished run = finish(shell);

    QCOMPARE(run.status, 0);
    // With --quiet a clean run writes nothing to standard error.
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    // As standard output has it: in list order, no byte-order mark, nothing put in order later.
    QCOMPARE(withoutTimes(fileContents(copy)), withoutTimes(reference.out));
    // The FIFO is still there: the program did not replace or remove it.
    QVERIFY(QFileInfo(fifo).exists());
    QCOMPARE(site.asked().size(), 2 * kRows);
}

void TestLongRuns::resumeOnAPipeRefused()
{
    LookupSite site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, listOf(3)));
    const QString fifo = dir.filePath(u"results.csv"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Refused without waiting for a reader that never comes.
    const Finished refused = runCli(site, {input, u"--output"_s, fifo, u"--resume"_s});

    // Status 2 with a message that --resume cannot be used on the pipe, and nothing asked.
    QCOMPARE(refused.status, 2);
    QVERIFY2(QString::fromUtf8(refused.err).contains(u"--resume 不能用于管道“%1”"_s.arg(fifo)),
             refused.err.constData());
    QVERIFY(site.asked().isEmpty());
}

void TestLongRuns::standardInputThatCannotBeRead_data()
{
    // Run by bash with $0 the program, $1 a file, $2 a folder.
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // <&- closes standard input before the program starts.
    QTest::newRow("closed") << u"exec \"$0\" - <&-"_s << 1 << u"无法读取标准输入：标准输入已关闭"_s;
    // Descriptor 0 is opened on $1 for writing only, so reading it fails.
    QTest::newRow("open for writing only")
        << u"exec \"$0\" - 0>\"$1\""_s << 1 << u"无法读取标准输入"_s;
    // Standard input is a folder, and reading it fails.
    QTest::newRow("a folder") << u"exec \"$0\" - < \"$2\""_s << 1 << u"无法读取标准输入"_s;
    // Empty is no error: a list without a line.
    QTest::newRow("empty") << u"exec \"$0\" - < /dev/null"_s << 0 << u"共 0 个域名"_s;
}

void TestLongRuns::standardInputThatCannotBeRead()
{
    QFETCH(QString, script);
    QFETCH(int, status);
    QFETCH(QString, message);
    LookupSite site;
    QTemporaryDir dir;
    QProcess shell;
    shell.setProcessEnvironment(headless(site.host()));
    shell.start(u"bash"_s, {u"-c"_s, script, QStringLiteral(BEIAN_CLI_PROGRAM),
                            dir.filePath(u"scratch"_s), dir.path()});
    const Finished run = finish(shell);

    QCOMPARE(run.status, status);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY(site.asked().isEmpty());
    // A run that cannot read its input writes nothing to standard output.
    if (status != 0)
        QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestLongRuns)
#include "tst_longruns.moc"
