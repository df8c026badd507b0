// The batch mode of both real programs (beian-batch --batch and beian-batch-cli), run as a
// user runs them from a shell on a server: no display, no Qt platform set, a lookup site on
// loopback. Every test runs once for each program.
#include "BatchProcess.h"
#include "DripServer.h"
#include "LocalHttpServer.h"
#include "LookupSite.h"
#include "TestFiles.h"

#include "domains/DomainListModel.h"
#include "domains/ExportWriter.h"
#include "domains/ImportReader.h"
#include "lookup/PageFetcher.h"
#include "lookup/RowLookup.h"
#include "platform/AnsiText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Status texts a row carries in the outputs: kDone for rows that got a registered or unregistered
// verdict, and kQuerying for rows without a page or never asked.
const QString kDone = u"查询完毕"_s;
const QString kQuerying = u"查询中"_s;

// The program of this round of the tests, and the arguments the window's program takes with
// --batch FILE as the command-line program takes them: FILE first, without --batch.
QString programUnderTest()
{
    // QFETCH_GLOBAL reads the initTestCase_data row of the current round, so every test in the
    // round uses the same program.
    QFETCH_GLOBAL(QString, program);
    return program;
}

QStringList argumentsFor(QStringList arguments)
{
    // The window's program keeps the arguments as they are; only the command-line program gets
    // them rearranged.
    QFETCH_GLOBAL(bool, cli);
    if (!cli)
        return arguments;
    // Only the first --batch is moved. For example, {"--batch", "in.txt", "--quiet"} becomes
    // {"in.txt", "--quiet"}. A --batch with nothing after it is left in place.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--batch" && i + 1 < arguments.size()) {
            const QString input = arguments[i + 1];
            arguments.remove(i, 2);
            arguments.prepend(input);
            break;
        }
        if (arguments[i].startsWith(u"--batch=")) {
            // "--batch=" is 8 characters, so mid(8) is the file name; "--batch=-" gives "-".
            const QString input = arguments[i].mid(8);
            arguments.remove(i);
            arguments.prepend(input);
            break;
        }
    }
    return arguments;
}

void start(QProcess &program, const QString &lookupHost, const QStringList &arguments)
{
    // Every run gets the shell-like environment that headless builds, pointed at this test's
    // lookup site.
    program.setProcessEnvironment(headless(lookupHost));
    program.start(programUnderTest(), argumentsFor(arguments));
}

Finished runBatch(const QString &lookupHost, const QStringList &arguments,
                  const QByteArray &input = {})
{
    QProcess program;
    start(program, lookupHost, arguments);
    // Closing the write channel after the input lets a program reading "-" see the end of its
    // list. With empty input it sees an empty list at once.
    program.write(input);
    program.closeWriteChannel();
    // finish gives status -1 and empty outputs if the program ran past a minute or crashed, and -1
    // matches no expected status.
    return finish(program);
}

// The site's pages for a mix of verdicts; every lookup of a domain gets the same page.
struct Site
{
    // The pages cover each verdict the block can carry: registered, unregistered, deleted, a page
    // with no readable verdict, an empty answer, and a Chinese domain name.
    Site()
    {
        site.setPage(u"reg.example"_s, LookupSite::registeredPage(u"京ICP备12345678号-1"_s));
        site.setPage(u"none.example"_s, u"<p>该域名未备案</p>"_s);
        site.setPage(u"gone.example"_s, u"<span style=\"color:#CCCCCC;\">已删除</span>"_s);
        site.setPage(u"odd.example"_s, u"<p>没有标记</p>"_s);
        site.setPage(u"empty.example"_s, QString());
        site.setPage(u"例子.中国"_s, LookupSite::registeredPage(u"粤ICP备7号"_s));
        site.setPage(QString(), LookupSite::registeredPage(u"空"_s));
    }
    QString host() const { return site.host(); }
    LookupSite site;
};

// The import file of the rows above, in the code page of the import.
QByteArray mixedInput()
{
    // Encoded in the code page with CR LF line ends, like a list saved on a desktop. No line is
    // invalid, so every row is asked.
    return AnsiText::encode(u"reg.example\r\nnone.example\r\ngone.example\r\nodd.example\r\n"
                            u"empty.example\r\n例子.中国\r\n"_s);
}

// What the window writes for the same file: the rows imported, each looked up by the window's
// QueryRow, and its export appended to a file that already holds `existing`.
QByteArray windowExport(const QString &lookupHost, const QString &inputPath,
                        const QByteArray &existing, const QString &exportPath)
{
    // Built as the window builds it: the import file is read, its lines are added as rows, and
    // each row is looked up in turn with the window's lookup.
    DomainListModel list;
    const ImportFile file = readImportFile(inputPath);
    list.appendUtf8Rows(file.lines);
    PageFetcher fetcher;
    const RowLookup lookup(list, fetcher, lookupHost, [] { return false; });
    // Positions are 1-based and run up to list.count(), so every imported row is asked once, in
    // list order.
    for (int position = 1; position <= list.count(); ++position)
        lookup.QueryRow(position);
    // The existing bytes are written first, so appendExport shows how the window appends after
    // them. An empty existing gives a new, empty file.
    writeFile(exportPath, existing);
    // A failed export returns a text the batch output cannot equal, so the test fails instead of
    // passing on two empty files.
    if (!appendExport(list, exportPath).isEmpty())
        return "(export failed)";
    return fileContents(exportPath);
}

} // namespace

Q_DECLARE_METATYPE(DripServer::Drip)

class TestBatchMode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase_data();
    void sameVerdictsAndBytesAsWindowExport_data();
    void sameVerdictsAndBytesAsWindowExport();
    void blockOnStandardOutput_data();
    void blockOnStandardOutput();
    void csvParses();
    void jsonlParses();
    void exitStatuses_data();
    void exitStatuses();
    void interruptFinishesRowsInFlight_data();
    void interruptFinishesRowsInFlight();
    void mixedEncodingListWarns();
    void sourcesAskedInTurn();
    void progressNamesTheDomainThatWaits();
    void drippingAnswerEndsAtItsMaxTime_data();
    void drippingAnswerEndsAtItsMaxTime();
    void terminationEndsRowsInFlightSoon_data();
    void terminationEndsRowsInFlightSoon();
    void secondInterruptWritesAtOnce();
    void timeLimitEndsSilentLookups();
    void progressOnATerminal();
    void jobsKeepThatManyInFlight();
    void delaySpacesRequests();
    void retriesRowsWithoutPage();
    void reasonsForReal_data();
    void reasonsForReal();
    void siteThatLimitsTheRate();
    void listsAsWritten_data();
    void listsAsWritten();
    void noLookupSiteSet();
};

void TestBatchMode::sameVerdictsAndBytesAsWindowExport_data()
{
    QTest::addColumn<QByteArray>("existing");
    // Three starting states of the output file: empty, ending in a finished block, and ending in a
    // line with no line end. --append must handle each one as the window does.
    QTest::newRow("new file") << QByteArray();
    QTest::newRow("file with a finished block") << QByteArray("old----1\r\n\r\n\xb9\xb2:1\r\n");
    QTest::newRow("file ending inside a line") << QByteArray("unfinished");
}

void TestBatchMode::sameVerdictsAndBytesAsWindowExport()
{
    QFETCH(QByteArray, existing);
    Site site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"域名.txt"_s);
    QVERIFY(writeFile(input, mixedInput()));
    const QString output = dir.filePath(u"结果.txt"_s);
    QVERIFY(writeFile(output, existing));

    // --retries 0 gives each row one request, as the window does, so both sides see the same pages
    // and the same empty answer.
    const Finished batch = runBatch(site.host(), {u"--batch"_s, input, u"--output"_s, output,
                                                  u"--append"_s, u"--retries"_s, u"0"_s});

    QCOMPARE(batch.status, 3); // the row whose answer had no body
    // With --output the records go to the file, and standard output stays empty.
    QVERIFY(batch.out.isEmpty());
    const QByteArray expected =
        windowExport(site.host(), input, existing, dir.filePath(u"窗口.txt"_s));
    // The batch file must equal the window's byte for byte, including how it joins the existing
    // content.
    QCOMPARE(fileContents(output), expected);
    // The block carries every verdict the window gives.
    const QString text = AnsiText::decode(expected);
    // The last expected line is the trailer, which gives the count of the six rows; each line must
    // end in CR LF.
    for (const QString &line :
         {u"reg.example----京ICP备12345678号-1"_s, u"none.example----未备案"_s,
          u"gone.example----备案已被删除"_s, u"odd.example----未知"_s, u"empty.example----"_s,
          u"例子.中国----粤ICP备7号"_s, u"共:6个域名"_s})
        QVERIFY2(text.contains(line + u"\r\n"_s), qPrintable(line));
}

void TestBatchMode::blockOnStandardOutput_data()
{
    // gbk says whether standard output must be in the code page; without --encoding it is UTF-8.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("gbk");
    QTest::newRow("UTF-8 by default") << QStringList() << false;
    QTest::newRow("--encoding gbk") << QStringList{u"--encoding"_s, u"gbk"_s} << true;
    QTest::newRow("--encoding utf-8") << QStringList{u"--encoding"_s, u"utf-8"_s} << false;
}

void TestBatchMode::blockOnStandardOutput()
{
    QFETCH(QStringList, options);
    QFETCH(bool, gbk);
    Site site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"in.txt"_s);
    QVERIFY(writeFile(input, mixedInput()));

    // The input from standard input this time.
    const Finished batch =
        runBatch(site.host(),
                 QStringList{u"--batch"_s, u"-"_s, u"--quiet"_s, u"--retries"_s, u"0"_s} + options,
                 mixedInput());

    // Status 3 comes from empty.example, whose answer had no page.
    QCOMPARE(batch.status, 3);
    // --quiet leaves standard error empty, including the progress and the summary.
    QVERIFY(batch.err.isEmpty());
    // The window's export is in the code page; once decoded, it is the text the batch output must
    // hold in the chosen encoding.
    const QString block =
        AnsiText::decode(windowExport(site.host(), input, {}, dir.filePath(u"w.txt"_s)));
    QCOMPARE(batch.out, gbk ? AnsiText::encode(block) : block.toUtf8());
}

void TestBatchMode::csvParses()
{
    // Domains with no page set get the site's registered page, whose number is
    // LookupSite::numberFor of the domain and the try, as row 4 below expects.
    LookupSite site;
    site.setPage(u"empty.example"_s, QString());
    // A number that runs over a line break, with a comma and a quote in it; one that a
    // spreadsheet would take for a formula.
    const QString oddNumber = u"京ICP备1,\n2\"号"_s;
    site.setPage(u"odd.example"_s, LookupSite::registeredPage(oddNumber));
    site.setPage(u"formula.example"_s, LookupSite::registeredPage(u"=1+2"_s));
    QTemporaryDir dir;
    const QString input = dir.filePath(u"in.txt"_s);
    // A line that is no host name (a comma in it), an empty line, Chinese in GBK.
    QVERIFY(
        writeFile(input, AnsiText::encode(u"a,b.example\r\nodd.example\r\n\r\n"
                                          u"empty.example\r\n中文.example\r\nformula.example"_s)));
    const QString output = dir.filePath(u"out.csv"_s);

    // The name of the output chooses the format.
    const Finished batch = runBatch(site.host(), {u"--batch"_s, input, u"--output"_s, output,
                                                  u"--jobs"_s, u"3"_s, u"--retries"_s, u"0"_s});

    // Status 3 comes from the invalid line and from empty.example's empty answer.
    QCOMPARE(batch.status, 3);
    // Rows that were asked (attempts above 0) carry a time, normalised to "T" below, and the
    // source "page". Holder, holder kind and date stay empty for the page site.
    const auto row = [](int number, const QString &domain, const QString &bei, const QString &zt,
                        const QString &verdict, const QString &reason, int attempts) {
        return QStringList{QString::number(number),
                           domain,
                           bei,
                           zt,
                           verdict,
                           reason,
                           QString::number(attempts),
                           attempts > 0 ? u"T"_s : QString(),
                           attempts > 0 ? u"page"_s : QString(),
                           QString(),
                           QString(),
                           QString()};
    };
    // The empty line takes no position, so the five lines that are not empty get positions 1 to 5.
    const QList<QStringList> expected{
        {u"编号"_s, u"域名"_s, u"备案号"_s, u"查询状态"_s, u"结论"_s, u"原因"_s, u"尝试次数"_s,
         u"查询时间"_s, u"来源"_s, u"主办单位"_s, u"单位性质"_s, u"审核日期"_s},
        row(1, u"a,b.example"_s, QString(), QString(), u"无效"_s, u"含有主机名不能有的字符"_s, 0),
        row(2, u"odd.example"_s, oddNumber, kDone, u"已备案"_s, QString(), 1),
        row(3, u"empty.example"_s, QString(), kQuerying, u"未取得页面"_s, u"空白应答"_s, 1),
        row(4, u"中文.example"_s, LookupSite::numberFor(u"中文.example"_s, 1), kDone, u"已备案"_s,
            QString(), 1),
        row(5, u"formula.example"_s, u"'=1+2"_s, kDone, u"已备案"_s, QString(), 1),
    };
    // csvRows parses with Python's strict csv reader, so the quoting of the line break, comma and
    // quote in oddNumber must be exactly right for the rows to match.
    QList<QStringList> read = csvRows(output);
    for (QStringList &fields : read) {
        // Only the time field of data rows is normalised: the header has its column name there,
        // and rows that were never asked have it empty.
        if (fields.size() == 12 && !fields[7].isEmpty() && fields[7] != u"查询时间")
            fields[7] = withoutTimes(fields[7].toUtf8());
    }
    QCOMPARE(read, expected);
    // UTF-8 with a byte-order mark for spreadsheets, RFC 4180 line ends.
    const QByteArray head =
        "\xef\xbb\xbf" +
        u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间,来源,主办单位,单位性质,审核日期\r\n1,"_s
            .toUtf8();
    // The header is followed directly by the first record, with no blank line between them.
    QVERIFY(fileContents(output).startsWith(head));

    // Appended again to the same file: the header is not repeated inside it.
    QCOMPARE(runBatch(site.host(), {u"--batch"_s, input, u"--output"_s, output, u"--append"_s,
                                    u"--format"_s, u"csv"_s, u"--quiet"_s, u"--retries"_s, u"0"_s})
                 .status,
             3);
    // The first run wrote a header and 5 records, and the second appends 5 more without a header:
    // 11 rows in all. twice[6], the first appended record, starts again at position 1.
    const QList<QStringList> twice = csvRows(output);
    QCOMPARE(twice.size(), 11);
    QCOMPARE(twice[6].first(), u"1"_s);
}

void TestBatchMode::jsonlParses()
{
    Site site;
    // The list arrives on standard input in the code page. "bad example" has a blank inside it and
    // is never asked.
    const Finished batch = runBatch(
        site.host(),
        {u"--batch"_s, u"-"_s, u"--format"_s, u"jsonl"_s, u"--quiet"_s, u"--retries"_s, u"0"_s},
        AnsiText::encode(u"reg.example\r\nnone.example\r\nempty.example\r\nbad example\r\n"_s));

    QCOMPARE(batch.status, 3);
    const QList<QByteArray> lines = batch.out.split('\n');
    // Four records, each ending in LF, split into four lines plus an empty fifth part after the
    // last LF.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.last().isEmpty());
    QList<QJsonObject> rows;
    for (const QByteArray &line : lines.first(4)) {
        QJsonParseError error;
        QJsonObject object = QJsonDocument::fromJson(line, &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, line.constData());
        const QJsonValue at = object.value(u"checked_at"_s);
        // checked_at is null for the row that was never asked and a UTC time for the others; it is
        // removed before the objects are compared.
        QVERIFY2(at.isNull() || withoutTimes(at.toString().toUtf8()) == u"T", line.constData());
        object.remove(u"checked_at"_s);
        // The page site answered every row it was asked; what it cannot know stays null.
        const bool asked = object.value(u"attempts"_s).toInt() > 0;
        // take removes each key it checks, so the objects left for the comparison hold only the
        // seven keys built below.
        QCOMPARE(object.take(u"source"_s), asked ? QJsonValue(u"page"_s) : QJsonValue());
        for (const QString &key : {u"holder"_s, u"holder_kind"_s, u"approved"_s})
            QCOMPARE(object.take(key), QJsonValue());
        rows.append(object);
    }
    const auto object = [](int position, const QString &domain, const QString &verdict,
                           const QJsonValue &number, const QString &status,
                           const QJsonValue &reason, int attempts) {
        return QJsonObject{{u"position"_s, position}, {u"domain"_s, domain},
                           {u"verdict"_s, verdict},   {u"number"_s, number},
                           {u"status"_s, status},     {u"reason"_s, reason},
                           {u"attempts"_s, attempts}};
    };
    // QJsonObject compares as a whole, so a record with an extra or a missing key fails here.
    QCOMPARE(rows, (QList<QJsonObject>{
                       object(1, u"reg.example"_s, u"registered"_s, u"京ICP备12345678号-1"_s, kDone,
                              QJsonValue::Null, 1),
                       object(2, u"none.example"_s, u"unregistered"_s, QJsonValue::Null, kDone,
                              QJsonValue::Null, 1),
                       object(3, u"empty.example"_s, u"no-page"_s, QJsonValue::Null, kQuerying,
                              u"empty-answer"_s, 1),
                       object(4, u"bad example"_s, u"invalid"_s, QJsonValue::Null, QString(),
                              u"blank-inside"_s, 0),
                   }));
}

void TestBatchMode::exitStatuses_data()
{
    QTest::addColumn<QString>("domains");
    QTest::addColumn<QString>("input");  // "missing", "directory" or "file"
    QTest::addColumn<QString>("output"); // "stdout", "file" or "directory"
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a piece of standard error

    // Status 0 only when every row got a page with a verdict; the summary lists every count, even
    // the zeros.
    QTest::newRow("every row got a page")
        << u"a.example\r\nb.example"_s << u"file"_s << u"stdout"_s << QStringList() << 0
        << u"共 2 个域名：已备案 2，未备案 0，备案已被删除 0，未知 0，未取得页面 0"_s;
    // A row without a page, a page with no readable verdict, and an invalid line each give status
    // 3, and the summary names the count of that kind.
    QTest::newRow("a row without a page") << u"a.example\r\nempty.example"_s << u"file"_s
                                          << u"file"_s << QStringList() << 3 << u"未取得页面 1"_s;
    QTest::newRow("a page without a readable verdict")
        << u"a.example\r\nodd.example"_s << u"file"_s << u"stdout"_s << QStringList() << 3
        << u"未知 1"_s;
    QTest::newRow("a line that is no host name")
        << u"a.example\r\nbad example"_s << u"file"_s << u"stdout"_s << QStringList() << 3
        << u"无效 1"_s;
    // Status 1 is for a file that cannot be read or written. Status 2 is for an option value out
    // of range or unknown, and the message names the option.
    QTest::newRow("input missing")
        << u""_s << u"missing"_s << u"file"_s << QStringList() << 1 << u"无法读取文件"_s;
    QTest::newRow("input is a directory")
        << u""_s << u"directory"_s << u"stdout"_s << QStringList() << 1 << u"无法读取文件"_s;
    QTest::newRow("output is a directory")
        << u"a.example"_s << u"file"_s << u"directory"_s << QStringList() << 1 << u"无法写入"_s;
    // 65 is above the range --jobs takes; reasonsForReal runs with 64.
    QTest::newRow("jobs out of range") << u"a.example"_s << u"file"_s << u"stdout"_s
                                       << QStringList{u"--jobs"_s, u"65"_s} << 2 << u"--jobs"_s;
    QTest::newRow("unknown format") << u"a.example"_s << u"file"_s << u"stdout"_s
                                    << QStringList{u"--format"_s, u"xml"_s} << 2 << u"--format"_s;
}

void TestBatchMode::exitStatuses()
{
    QFETCH(QString, domains);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QStringList, more);
    QFETCH(int, status);
    QFETCH(QString, message);

    LookupSite site;
    site.setPage(u"empty.example"_s, QString());
    site.setPage(u"odd.example"_s, u"<p>没有标记</p>"_s);
    QTemporaryDir dir;
    // For "missing" no file is written, so the path names nothing. For "directory" the input path
    // is the temporary directory itself.
    QString inputPath = dir.filePath(u"in.txt"_s);
    if (input == u"file")
        QVERIFY(writeFile(inputPath, AnsiText::encode(domains)));
    else if (input == u"directory")
        inputPath = dir.path();
    QStringList arguments{u"--batch"_s, inputPath};
    QString outputPath = dir.filePath(u"out.txt"_s);
    if (output == u"directory")
        outputPath = dir.path();
    // Without --output the block goes to standard output.
    if (output != u"stdout")
        arguments << u"--output"_s << outputPath;

    const Finished batch = runBatch(site.host(), arguments + more);

    QCOMPARE(batch.status, status);
    QVERIFY2(QString::fromUtf8(batch.err).contains(message), batch.err.constData());
    // Statuses 1 and 2 stop the program before any request, so site.asked() stays empty and no
    // output file is created.
    if (status == 1 || status == 2) {
        // Nothing written anywhere, nothing asked.
        QVERIFY(batch.out.isEmpty());
        QVERIFY(!QFileInfo(outputPath).isFile());
        QVERIFY(site.asked().isEmpty());
    } else if (output == u"file") {
        QVERIFY(batch.out.isEmpty());
        // An output file holds the block in the code page, ending with the trailer for the two
        // rows. Standard output holds the same trailer in UTF-8.
        QVERIFY(fileContents(outputPath).endsWith(AnsiText::encode(u"共:2个域名\r\n"_s)));
    } else {
        QVERIFY(batch.out.endsWith(u"共:2个域名\r\n"_s.toUtf8()));
    }
    // A usage error shows how the program is used.
    if (status == 2)
        QVERIFY(QString::fromUtf8(batch.err).contains(u"用法："_s +
                                                      QFileInfo(programUnderTest()).fileName()));
    // Not a terminal: plain lines, nothing that moves a cursor.
    QVERIFY(!batch.err.contains('\r'));
    QVERIFY(!batch.err.contains('\x1b'));
}

void TestBatchMode::interruptFinishesRowsInFlight_data()
{
    QTest::addColumn<int>("signal");
    // Only SIGINT runs here; SIGTERM and SIGHUP are checked by terminationEndsRowsInFlightSoon.
    QTest::newRow("SIGINT") << SIGINT;
}

void TestBatchMode::interruptFinishesRowsInFlight()
{
    QFETCH(int, signal);
    LookupSite site;
    // The site holds held.example's request until release(), so the signal arrives while that row
    // is in flight.
    site.hold(u"held.example"_s);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"in.txt"_s);
    // The list has no final line end; the last line must still be read.
    QVERIFY(writeFile(input, "a.example\r\nheld.example\r\nc.example\r\nd.example\r\ne.example"));

    QProcess program;
    start(program, site.host(), {u"--batch"_s, input, u"--format"_s, u"csv"_s});
    // waiting() reaching 1 means the held request has reached the site.
    QTRY_COMPARE_WITH_TIMEOUT(site.waiting(), 1, 20000);
    ::kill(pid_t(program.processId()), signal);
    // The program waits for the row in flight; once it has its answer, it writes.
    QByteArray said;
    // readAllStandardError takes only what has arrived so far, so each check adds it to said. QTRY
    // retries until the message is there.
    QTRY_VERIFY((said += program.readAllStandardError()).contains("收到中断信号"));
    // The release comes only after the message, so the answer arrives after the interrupt, and the
    // program must still record it.
    site.release();
    const Finished batch = finish(program);

    QCOMPARE(batch.status, 3);
    // No row after held.example was started once the interrupt came, so the site saw just these
    // two.
    QCOMPARE(site.asked(), (QStringList{u"a.example"_s, u"held.example"_s}));
    // Rows that were not started get kQuerying, the verdict 未查询 and attempts 0, with empty time
    // and source.
    QCOMPARE(
        withoutTimes(batch.out),
        u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间,来源,主办单位,单位性质,审核日期\r\n"
        u"1,a.example,%1,查询完毕,已备案,,1,T,page,,,\r\n"
        u"2,held.example,%2,查询完毕,已备案,,1,T,page,,,\r\n3,c.example,,查询中,未查询,,0,,,,,\r\n"
        u"4,d.example,,查询中,未查询,,0,,,,,\r\n5,e.example,,查询中,未查询,,0,,,,,\r\n"_s.arg(
            LookupSite::numberFor(u"a.example"_s, 1), LookupSite::numberFor(u"held.example"_s, 1)));
}

void TestBatchMode::mixedEncodingListWarns()
{
    LookupSite site;
    // The third line is in the code page and the others in UTF-8, all in one stream.
    const QByteArray list = u"中文一.example\n中文二.example\n"_s.toUtf8() +
                            AnsiText::encode(u"中文三.example\n") + "a.example\n";
    const Finished batch =
        runBatch(site.host(), {u"--batch"_s, u"-"_s, u"--format"_s, u"jsonl"_s}, list);
    // Status 0: once decoded, every line is a host name that gets a registered page.
    QCOMPARE(batch.status, 0);
    // Each line read in its own encoding: nothing garbled is asked.
    QCOMPARE(site.asked(), (QStringList{u"中文一.example"_s, u"中文二.example"_s,
                                        u"中文三.example"_s, u"a.example"_s}));
    // And the line that was not UTF-8 is named.
    QVERIFY2(QString::fromUtf8(batch.err).contains(u"第 3 行不是，已按 GBK 读取"_s),
             batch.err.constData());
}

void TestBatchMode::sourcesAskedInTurn()
{
    // A registry service that knows one domain, and a page site that knows the other.
    LocalHttpServer registry;
    // The registry handler reads the search parameter. known.example gets one record,
    // unlisted.example an empty list, and broken.example a body with code 500 and no list.
    registry.server().Get(
        "/query/web", [](const httplib::Request &request, httplib::Response &response) {
            const std::string domain = request.get_param_value("search");
            const std::string list =
                domain == "known.example"
                    ? R"([{"domain":"known.example","serviceLicence":"京ICP备12345678号-1",)"
                      R"("unitName":"某某科技有限公司","natureName":"企业",)"
                      R"("updateRecordTime":"2021-03-04 10:11:12"}])"
                    : "[]";
            response.set_content(domain == "broken.example"
                                     ? std::string("{\"code\":500}")
                                     : "{\"code\":200,\"params\":{\"list\":" + list + "}}",
                                 "application/json");
        });
    registry.start();
    LookupSite site;
    QTemporaryDir dir;
    const QString sourceFile = dir.filePath(u"registry.conf"_s);
    // The source file maps the registry's JSON onto a row: "good" gives the code an answer must
    // carry, "records" the path to the list, and the remaining keys the fields of a record.
    QVERIFY(
        writeFile(sourceFile, (u"url = http://"_s + registry.host() +
                               u"/query/web?search={domain}\nanswer = json\ngood = code:200\n"
                               u"records = params.list\ndomain = domain\nnumber = serviceLicence\n"
                               u"holder = unitName\nholder_kind = natureName\n"
                               u"approved = updateRecordTime\n"_s)
                                  .toUtf8()));

    // The registry is asked first and the page site second, in the order of the --source options.
    const Finished batch = runBatch(site.host(),
                                    {u"--batch"_s, u"-"_s, u"--format"_s, u"jsonl"_s, u"--source"_s,
                                     sourceFile, u"--source"_s, u"page"_s},
                                    "known.example\nunlisted.example\nbroken.example\n");
    // Status 0: every row got a verdict from one source or the other.
    QCOMPARE(batch.status, 0);
    const QList<QByteArray> lines = batch.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    const auto field = [&](int line, const char *key) {
        return QJsonDocument::fromJson(lines[line]).object().value(QLatin1StringView(key));
    };
    // The registry answered the first two itself; the page site only the one it could not.
    QCOMPARE(field(0, "number").toString(), u"京ICP备12345678号-1"_s);
    QCOMPARE(field(1, "verdict").toString(), u"unregistered"_s);
    QCOMPARE(field(2, "verdict").toString(), u"registered"_s);
    // broken.example counts two attempts: one at the registry, whose code-500 answer gave no
    // verdict, and one at the page site.
    QCOMPARE(field(2, "attempts").toInt(), 2);
    // The page site was asked only about the domain the registry did not answer.
    QCOMPARE(site.asked(), QStringList{u"broken.example"_s});
}

void TestBatchMode::progressNamesTheDomainThatWaits()
{
    LookupSite site;
    // Silent for good: each try ends at the one-second time limit, and is tried again.
    site.hold(u"held.example"_s);
    QProcess program;
    // With --timeout 1 and --retries 4, the held domain is tried up to five times, about a second
    // each, which leaves time for progress lines to appear.
    start(program, site.host(),
          {u"--batch"_s, u"-"_s, u"--format"_s, u"jsonl"_s, u"--timeout"_s, u"1"_s, u"--retries"_s,
           u"4"_s});
    program.write("a.example\nheld.example\n");
    program.closeWriteChannel();
    const Finished batch = finish(program);
    site.release();
    QCOMPARE(batch.status, 3);
    // The plain progress line of a log, every few seconds: the rows as the summary counts
    // them, and the domain that waits through its time-outs, with its try.
    static const QRegularExpression waiting(
        u"进度 1/2，.*；held\\.example 已等待 \\d+秒（第 [2-5] 次）"_s);
    // In the pattern, 1/2 means a.example is done out of two rows, and a try number from 2 to 5 is
    // any try after the first of the five.
    QVERIFY2(waiting.match(QString::fromUtf8(batch.err)).hasMatch(), batch.err.constData());
}

void TestBatchMode::drippingAnswerEndsAtItsMaxTime_data()
{
    QTest::addColumn<DripServer::Drip>("drip");
    QTest::addColumn<QStringList>("limit");
    QTest::newRow("headers, --max-time")
        << DripServer::Drip::Headers << QStringList{u"--max-time"_s, u"2"_s};
    QTest::newRow("body, --max-time")
        << DripServer::Drip::Body << QStringList{u"--max-time"_s, u"2"_s};
    // Without it, a few times the time limit.
    QTest::newRow("body, by default") << DripServer::Drip::Body << QStringList();
}

void TestBatchMode::drippingAnswerEndsAtItsMaxTime()
{
    QFETCH(DripServer::Drip, drip);
    QFETCH(QStringList, limit);
    // A byte every 200 ms never lets the one-second time limit without progress run out.
    DripServer site(drip, 200);
    const Finished batch = runBatch(site.host(),
                                    QStringList{u"--batch"_s, u"-"_s, u"--format"_s, u"jsonl"_s,
                                                u"--timeout"_s, u"1"_s, u"--retries"_s, u"0"_s} +
                                        limit,
                                    "slow.example\n");
    // The answer never completes in time, so the row has no page and the status is 3.
    QCOMPARE(batch.status, 3);
    const QJsonObject record = QJsonDocument::fromJson(batch.out).object();
    QCOMPARE(record.value(u"verdict"_s).toString(), u"no-page"_s);
    QCOMPARE(record.value(u"reason"_s).toString(), u"timeout"_s);
    // With --retries 0, the request that ran out of time is not sent again.
    QCOMPARE(site.requests(), 1);
}

void TestBatchMode::terminationEndsRowsInFlightSoon_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    // SIGTERM and SIGHUP must both end the run in the same way.
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestBatchMode::terminationEndsRowsInFlightSoon()
{
    QFETCH(int, signal);
    LookupSite site;
    // Held for good: a service manager does not wait for it.
    site.hold(u"held.example"_s);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"in.txt"_s);
    QVERIFY(writeFile(input, "a.example\nheld.example\nc.example\n"));
    const QString output = dir.filePath(u"out.csv"_s);

    QProcess program;
    // --timeout 600 keeps the held request from ending by itself while the test runs, so only the
    // signal can end it.
    start(program, site.host(),
          {u"--batch"_s, input, u"--output"_s, output, u"--timeout"_s, u"600"_s});
    QTRY_COMPARE_WITH_TIMEOUT(site.waiting(), 1, 20000);
    ::kill(pid_t(program.processId()), signal);
    const Finished batch = finish(program);
    // The request is still waiting after the program exited, so the program wrote its output and
    // left without the held answer.
    QCOMPARE(site.waiting(), 1);
    site.release();

    QCOMPARE(batch.status, 3);
    const QString err = QString::fromUtf8(batch.err);
    QVERIFY2(err.contains(u"收到终止信号"_s), batch.err.constData());
    // The last line is the command that continues the run.
    const QString last = err.trimmed().split(u'\n').last().trimmed();
    QVERIFY2(last.endsWith(u"--resume"_s) && last.contains(output), qPrintable(last));
    const QList<QStringList> records = csvRows(output);
    // The header plus three records, one for each line of the list.
    QCOMPARE(records.size(), 4);
    // records[1] is a.example, which was answered before the signal.
    QCOMPARE(records[1].value(4), u"已备案"_s);
    // Its request went out and counts; the row after it was never started.
    QCOMPARE(records[2].mid(4, 4), (QStringList{u"未查询"_s, {}, u"1"_s, {}}));
    QCOMPARE(records[3].mid(4, 4), (QStringList{u"未查询"_s, {}, u"0"_s, {}}));
}

void TestBatchMode::secondInterruptWritesAtOnce()
{
    LookupSite site;
    site.hold(u"held.example"_s);

    QProcess program;
    start(program, site.host(),
          {u"--batch"_s, u"-"_s, u"--format"_s, u"jsonl"_s, u"--timeout"_s, u"600"_s});
    // The last domain has no line end.
    program.write("a.example\r\nheld.example\r\nc.example");
    program.closeWriteChannel();
    QTRY_COMPARE_WITH_TIMEOUT(site.waiting(), 1, 20000);
    ::kill(pid_t(program.processId()), SIGINT);
    QByteArray said;
    QTRY_VERIFY((said += program.readAllStandardError()).contains("收到中断信号"));
    ::kill(pid_t(program.processId()), SIGINT);
    // Written while the site still holds the answer.
    const Finished batch = finish(program);
    // The program exited while the site still held the request, so the second SIGINT did not wait
    // for it.
    QCOMPARE(site.waiting(), 1);
    site.release();

    QCOMPARE(batch.status, 3);
    // trimmed drops the last LF, so three records give three lines.
    const QList<QByteArray> lines = batch.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    const QJsonObject held = QJsonDocument::fromJson(lines[1]).object();
    // The held row was asked but got no answer, so its record says not-asked and keeps the
    // kQuerying status.
    QCOMPARE(held.value(u"status"_s).toString(), kQuerying);
    QCOMPARE(held.value(u"verdict"_s).toString(), u"not-asked"_s);
    // The row that was never started has attempts 0 and every optional key null.
    QCOMPARE(QJsonDocument::fromJson(lines[2]).object(),
             (QJsonObject{{u"position"_s, 3},
                          {u"domain"_s, u"c.example"_s},
                          {u"verdict"_s, u"not-asked"_s},
                          {u"number"_s, QJsonValue::Null},
                          {u"status"_s, kQuerying},
                          {u"reason"_s, QJsonValue::Null},
                          {u"attempts"_s, 0},
                          {u"checked_at"_s, QJsonValue::Null},
                          {u"source"_s, QJsonValue::Null},
                          {u"holder"_s, QJsonValue::Null},
                          {u"holder_kind"_s, QJsonValue::Null},
                          {u"approved"_s, QJsonValue::Null}}));
}

void TestBatchMode::jobsKeepThatManyInFlight()
{
    LookupSite site;
    // Each answer takes 60 ms, so requests overlap and the site can count how many are open at
    // once.
    site.setAnswerDelay(60);
    QByteArray input;
    for (int i = 1; i <= 12; ++i)
        input += "d" + QByteArray::number(i) + ".example\r\n";

    const Finished batch = runBatch(
        site.host(),
        {u"--batch"_s, u"-"_s, u"--jobs"_s, u"3"_s, u"--format"_s, u"csv"_s, u"--quiet"_s}, input);

    QCOMPARE(batch.status, 0);
    // With --jobs 3 and 12 rows, the site saw at most three requests at a time and reached three
    // at least once.
    QCOMPARE(site.peakConcurrency(), 3);
    QCOMPARE(site.asked().size(), 12);
    // Written in list order, whatever order the answers came in.
    const QList<QByteArray> lines = batch.out.split('\n');
    // lines[0] is the header. Each record must begin with its own position and domain, and the "."
    // after the number keeps "1,d1" from matching "1,d10".
    for (int i = 1; i <= 12; ++i)
        QVERIFY(lines[i].startsWith(
            QByteArray(QByteArray::number(i) + ",d" + QByteArray::number(i) + ".")));
}

void TestBatchMode::delaySpacesRequests()
{
    constexpr int kDelayMs = 100;
    LookupSite site;

    // Four jobs could send all four requests at once, but --delay must still space them 100 ms
    // apart.
    const Finished batch = runBatch(site.host(),
                                    {u"--batch"_s, u"-"_s, u"--jobs"_s, u"4"_s, u"--delay"_s,
                                     QString::number(kDelayMs), u"--quiet"_s},
                                    "a.example\r\nb.example\r\nc.example\r\nd.example\r\n");

    QCOMPARE(batch.status, 0);
    const QList<double> arrivals = site.arrivals();
    // Each gap is allowed to be as short as half the delay, 50 ms, to allow for scheduling on a
    // loaded machine.
    QCOMPARE(arrivals.size(), 4);
    // The gaps the program keeps, as the site sees them on a busy machine.
    for (int i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals[i] - arrivals[i - 1] >= kDelayMs / 2,
                 qPrintable(u"gap %1: %2 ms"_s.arg(i).arg(arrivals[i] - arrivals[i - 1])));
    // Over three gaps, the time from the first arrival to the last must be at least 3 × 100 − 50 =
    // 250 ms.
    QVERIFY(arrivals.last() - arrivals.first() >= 3 * kDelayMs - kDelayMs / 2);
}

void TestBatchMode::retriesRowsWithoutPage()
{
    LookupSite site;
    // late.example fails once and then answers; never.example fails on every one of the three
    // tries that --retries 2 allows.
    site.failFirst(u"late.example"_s, 1);
    site.failFirst(u"never.example"_s, 100);
    site.setPage(u"odd.example"_s, u"<p>没有标记</p>"_s);

    const Finished batch = runBatch(site.host(),
                                    {u"--batch"_s, u"-"_s, u"--retries"_s, u"2"_s, u"--jobs"_s,
                                     u"2"_s, u"--format"_s, u"csv"_s, u"--quiet"_s},
                                    "late.example\r\nnever.example\r\nodd.example\r\n");

    QCOMPARE(batch.status, 3);
    const QStringList asked = site.asked();
    // late.example: one failure plus the retry that succeeded. never.example: the first try plus
    // two retries. odd.example: a page without a readable verdict is not retried.
    QCOMPARE(asked.count(u"late.example"_s), 2);
    QCOMPARE(asked.count(u"never.example"_s), 3);
    QCOMPARE(asked.count(u"odd.example"_s), 1);
    // late.example's number is numberFor with try 2, the try that got the page. odd.example has 未知
    // as both number and verdict, and its own status, 查询错误.
    QCOMPARE(
        withoutTimes(batch.out),
        u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间,来源,主办单位,单位性质,审核日期\r\n"
        u"1,late.example,%1,查询完毕,已备案,,2,T,page,,,\r\n"
        u"2,never.example,,查询中,未取得页面,空白应答,3,T,page,,,\r\n"
        u"3,odd.example,未知,查询错误,未知,,1,T,page,,,\r\n"_s.arg(
            LookupSite::numberFor(u"late.example"_s, 2)));
}

void TestBatchMode::timeLimitEndsSilentLookups()
{
    LookupSite site;
    // silent.example is held for good, so only --timeout 1 ends its lookup.
    site.hold(u"silent.example"_s);

    const Finished batch = runBatch(site.host(),
                                    {u"--batch"_s, u"-"_s, u"--timeout"_s, u"1"_s, u"--format"_s,
                                     u"csv"_s, u"--quiet"_s, u"--retries"_s, u"0"_s},
                                    "silent.example\r\nb.example\r\n");

    // The program ended while its one request for silent.example was still held at the site.
    QCOMPARE(site.waiting(), 1);
    site.release();
    QCOMPARE(batch.status, 3);
    // The silent row gets the time-out reason with one attempt, and b.example after it is answered
    // normally.
    QCOMPARE(
        withoutTimes(batch.out),
        u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间,来源,主办单位,单位性质,审核日期\r\n"
        u"1,silent.example,,查询中,未取得页面,超时,1,T,page,,,\r\n"
        u"2,b.example,%1,查询完毕,已备案,,1,T,page,,,\r\n"_s.arg(
            LookupSite::numberFor(u"b.example"_s, 1)));
}

void TestBatchMode::progressOnATerminal()
{
    LookupSite site;
    // 150 ms per answer keeps the run going long enough for progress lines to be drawn.
    site.setAnswerDelay(150);
    QTemporaryDir dir;
    const QString input = dir.filePath(u"in.txt"_s);
    QVERIFY(writeFile(input, "a.example\r\nb.example\r\nc.example\r\nd.example\r\n"));

    // Standard error on a terminal of its own, as in an interactive shell.
    QProcess python;
    python.setProcessEnvironment(headless(site.host()));
    // The script forks a child on a new pseudo-terminal and runs the program there. It reads the
    // terminal until it closes or a read fails, then writes what it saw to its own standard output
    // and exits with the child's status.
    python.start(u"python3"_s, QStringList{u"-c"_s,
                                           u"import os, pty, sys\n"
                                           u"pid, fd = pty.fork()\n"
                                           u"if pid == 0:\n"
                                           u"    os.execv(sys.argv[1], sys.argv[1:])\n"
                                           u"seen = b''\n"
                                           u"while True:\n"
                                           u"    try:\n"
                                           u"        chunk = os.read(fd, 4096)\n"
                                           u"    except OSError:\n"
                                           u"        break\n"
                                           u"    if not chunk:\n"
                                           u"        break\n"
                                           u"    seen += chunk\n"
                                           u"status = os.waitpid(pid, 0)[1]\n"
                                           u"sys.stdout.buffer.write(seen)\n"
                                           u"sys.exit(os.waitstatus_to_exitcode(status))\n"_s,
                                           programUnderTest()} +
                                   argumentsFor({u"--batch"_s, input, u"--output"_s,
                                                 dir.filePath(u"out.txt"_s)}));
    // The records go to a file, so the terminal shows only what the program writes to standard
    // error.
    QVERIFY(python.waitForFinished(60000));
    const QString seen = QString::fromUtf8(python.readAllStandardOutput());

    QCOMPARE(python.exitCode(), 0);
    // The line is rewritten in place and cleared before the summary.
    QVERIFY2(seen.contains(u"\r进度 "_s) && seen.contains(u"/4，每秒 "_s), qPrintable(seen));
    // ESC [ K erases to the end of the line, so a shorter progress line leaves nothing of a longer
    // one behind.
    QVERIFY(seen.contains(u"\x1b[K"_s));
    // Before the summary the cursor returns to the start of the line and clears it, so no progress
    // text is left in front of the summary.
    QVERIFY(seen.contains(u"\r\x1b[K共 4 个域名：已备案 4"_s));
}

void TestBatchMode::initTestCase_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("cli");
    // Two global rows: every test function runs once for the window's program with --batch and
    // once for the command-line program, whose arguments argumentsFor reorders.
    QTest::newRow("beian-batch --batch") << QStringLiteral(BEIAN_PROGRAM) << false;
    QTest::newRow("beian-batch-cli") << QStringLiteral(BEIAN_CLI_PROGRAM) << true;
}

namespace {

// A lookup site that answers each domain in its own way: busy first, always busy, round in
// circles, too much, cut off, silent.
class DifficultSite
{
public:
    DifficultSite()
    {
        // The page is turned into a std::string once and copied into the handler, since httplib
        // handlers set their content from std::string.
        const std::string page = LookupSite::registeredPage(u"京ICP备9号"_s).toStdString();
        auto &http = m_server.server();
        // busy.example: the first request gets 503 with a Retry-After of one second, and every
        // later request gets the registered page.
        http.Get("/search/busy.example",
                 [this, page](const httplib::Request &, httplib::Response &res) {
                     // httplib runs handlers on its worker threads, so the counter is atomic. The
                     // post-increment lets only the first request see 0.
                     if (m_busyAnswers++ == 0) {
                         res.status = 503;
                         res.set_header("Retry-After", "1");
                         res.set_content("<p>busy</p>", "text/html");
                         return;
                     }
                     res.set_content(page, "text/html; charset=utf-8");
                 });
        // down.example answers 503 to every request.
        http.Get("/search/down.example", [](const httplib::Request &, httplib::Response &res) {
            res.status = 503;
            res.set_content("<p>down</p>", "text/html");
        });
        http.Get("/search/loop.example", [](const httplib::Request &, httplib::Response &res) {
            // loop.example redirects to itself, so following the redirects never reaches a page.
            res.set_redirect("/search/loop.example");
        });
        http.Get("/search/big.example", [](const httplib::Request &, httplib::Response &res) {
            // A 5 MiB body, which must give the too-large reason.
            res.set_content(std::string(5 * 1024 * 1024, 'x'), "text/html");
        });
        http.Get("/search/cut.example", [](const httplib::Request &, httplib::Response &res) {
            // The provider announces 100000 bytes but writes only 50000, then returns false on the
            // next call. That ends the connection before the promised length arrives.
            res.set_content_provider(100000, "text/html",
                                     [](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset > 0)
                                             return false; // the connection ends here
                                         const std::string half(50000, 'x');
                                         sink.write(half.data(), half.size());
                                         return true;
                                     });
        });
        // silent.example answers only after passing the server's gate, and its test row expects a
        // time-out.
        const auto gate = m_server.addGate();
        http.Get("/search/silent.example",
                 [gate](const httplib::Request &, httplib::Response &res) {
                     gate->pass();
                     res.set_content("late", "text/html");
                 });
        m_server.start();
    }

    QString host() const { return m_server.host(); }

private:
    LocalHttpServer m_server;
    // Counts busy.example's requests across handler calls.
    std::atomic<int> m_busyAnswers = 0;
};

} // namespace

void TestBatchMode::reasonsForReal_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("reason"); // empty: null
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("status");

    // No retries option is given here: the default allows busy.example a second try after its
    // one-second Retry-After, hence two attempts and status 0.
    QTest::newRow("503, then a page after its Retry-After")
        << u"busy.example"_s << QStringList() << u"registered"_s << QString() << 2 << 0;
    // --retries=1 allows two tries. Both get 503, and the reason names that status.
    QTest::newRow("503 on every try") << u"down.example"_s << QStringList{u"--retries=1"_s}
                                      << u"no-page"_s << u"http-503"_s << 2 << 3;
    QTest::newRow("redirect loop") << u"loop.example"_s << QStringList{u"--retries=0"_s}
                                   << u"no-page"_s << u"too-many-redirects"_s << 1 << 3;
    QTest::newRow("too large") << u"big.example"_s << QStringList{u"--retries=0"_s, u"--jobs=64"_s}
                               << u"no-page"_s << u"too-large"_s << 1 << 3;
    QTest::newRow("connection cut") << u"cut.example"_s << QStringList{u"--retries=0"_s}
                                    << u"no-page"_s << u"connection-cut"_s << 1 << 3;
    QTest::newRow("time-out") << u"silent.example"_s
                              << QStringList{u"--retries=0"_s, u"--timeout=1"_s} << u"no-page"_s
                              << u"timeout"_s << 1 << 3;
    // A loopback port that nothing listens on, so the connection is refused.
    QTest::newRow("refused") << u"a.example"_s
                             << QStringList{u"--retries=0"_s, u"--lookup-host=127.0.0.1:%1"_s.arg(
                                                                  unusedLoopbackPort())}
                             << u"no-page"_s << u"refused"_s << 1 << 3;
    // A name under .invalid never resolves.
    QTest::newRow("name not resolved")
        << u"a.example"_s << QStringList{u"--retries=0"_s, u"--lookup-host=no-such-site.invalid"_s}
        << u"no-page"_s << u"name-not-resolved"_s << 1 << 3;
}

void TestBatchMode::reasonsForReal()
{
    QFETCH(QString, domain);
    QFETCH(QStringList, options);
    QFETCH(QString, verdict);
    QFETCH(QString, reason);
    QFETCH(int, attempts);
    QFETCH(int, status);

    DifficultSite site;
    // The one domain goes in on standard input, ending in LF.
    const Finished batch = runBatch(
        site.host(), QStringList{u"--batch"_s, u"-"_s, u"--format"_s, u"jsonl"_s} + options,
        domain.toUtf8() + '\n');

    QCOMPARE(batch.status, status);
    const QJsonObject row = QJsonDocument::fromJson(batch.out).object();
    QCOMPARE(row.value(u"verdict"_s).toString(), verdict);
    // An empty reason in the data means the key must hold null, not an empty string.
    QCOMPARE(row.value(u"reason"_s),
             reason.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(reason));
    QCOMPARE(row.value(u"attempts"_s).toInt(), attempts);
    // The summary counts the rows without a page by reason, in Chinese.
    if (status == 3)
        QVERIFY2(QString::fromUtf8(batch.err).contains(u"未取得页面 1（"_s), batch.err.constData());
}

void TestBatchMode::siteThatLimitsTheRate()
{
    // Requests closer than the site's spacing are refused with 429 until the run slows down.
    constexpr int kSpacingMs = 300;
    LocalHttpServer server;
    // The handler runs on server threads while the test reads the counts, so the mutex guards
    // last, refusals and answers.
    std::mutex mutex;
    // A default time point is steady_clock's epoch, far enough back that the first request is
    // answered.
    std::chrono::steady_clock::time_point last{};
    int refusals = 0;
    int answers = 0;
    const std::string page = LookupSite::registeredPage(u"京ICP备9号"_s).toStdString();
    // One handler serves every domain under /search/.
    server.server().Get(R"(/search/(.*))", [&](const httplib::Request &, httplib::Response &res) {
        const std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        // A request less than 300 ms after the last answered one is refused; a refused request
        // does not move last.
        if (now - last < std::chrono::milliseconds(kSpacingMs)) {
            ++refusals;
            res.status = 429;
            res.set_header("Retry-After", "1");
            res.set_content("slow down", "text/plain");
            return;
        }
        last = now;
        ++answers;
        res.set_content(page, "text/html; charset=utf-8");
    });
    server.start();
    QByteArray list;
    for (int i = 1; i <= 8; ++i)
        list += "d" + QByteArray::number(i) + ".example\n";

    // Four jobs start with a burst. --retries 5 lets each row be refused a few times and still get
    // its page.
    const Finished batch = runBatch(server.host(),
                                    {u"--batch"_s, u"-"_s, u"--format"_s, u"csv"_s, u"--jobs"_s,
                                     u"4"_s, u"--retries"_s, u"5"_s},
                                    list);

    // Status 0 and all eight registered: no row ran out of retries.
    QCOMPARE(batch.status, 0);
    QVERIFY2(batch.err.contains("已备案 8"), batch.err.constData());
    // The lock is taken again before reading the counts the handler writes.
    const std::lock_guard lock(mutex);
    QCOMPARE(answers, 8);
    // The first burst meets refusals; once slowed, the run keeps the site's pace.
    QVERIFY(refusals > 0);
    // Fewer refusals than rows: after the first burst the run slows down, rather than being
    // refused once per domain.
    QVERIFY2(refusals < 8, qPrintable(QString::number(refusals)));
}

void TestBatchMode::listsAsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("summary"); // a piece of it

    // Each row gives the raw bytes of a list file, the host names the site must see, and a piece
    // of the summary.
    QTest::newRow("LF") << QByteArray("a.example\nb.example\n")
                        << QStringList{u"a.example"_s, u"b.example"_s} << u"已备案 2"_s;
    // A lone CR ends a line, and the last line needs no line end.
    QTest::newRow("CR") << QByteArray("a.example\rb.example")
                        << QStringList{u"a.example"_s, u"b.example"_s} << u"已备案 2"_s;
    // The empty line and the line of blanks both count as skipped blank lines, 2 in all.
    QTest::newRow("CR LF and LF mixed, blank lines")
        << QByteArray("a.example\r\n\n  \nb.example\n")
        << QStringList{u"a.example"_s, u"b.example"_s} << u"跳过空行 2"_s;
    QTest::newRow("UTF-8 without a mark")
        << u"中文域名.cn\n"_s.toUtf8() << QStringList{u"中文域名.cn"_s} << u"已备案 1"_s;
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xef\xbb\xbfreg-1.example\n")
                                       << QStringList{u"reg-1.example"_s} << u"已备案 1"_s;
    // The 2 × 15 bytes are the 15 UTF-16 code units of the text without its final null, after the
    // FF FE mark.
    QTest::newRow("UTF-16 LE with a mark")
        << QByteArray("\xff\xfe") +
               QByteArray(reinterpret_cast<const char *>(u"例子.cn\nb.example"), 2 * 15)
        << QStringList{u"例子.cn"_s, u"b.example"_s} << u"已备案 2"_s;
    QTest::newRow("GBK") << QByteArray("\xc0\xfd\xd7\xd3.cn\r\n") << QStringList{u"例子.cn"_s}
                         << u"已备案 1"_s;
    QTest::newRow("web addresses, blanks, repeats")
        << QByteArray(" http://www.a.example/x?y \nhttps://user@b.example:8443/\na.example\n"
                      "www.a.example\n")
        << QStringList{u"www.a.example"_s, u"b.example"_s, u"a.example"_s}
        << u"重复的域名只查询一次，合并 1 行"_s;
    // The blank inside one line and the "!" in another make two invalid lines, and neither is
    // asked.
    QTest::newRow("lines that are no host name")
        << QByteArray("a b.example\nx!.example\nok.example\n") << QStringList{u"ok.example"_s}
        << u"无效 2"_s;
}

void TestBatchMode::listsAsWritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, asked);
    QFETCH(QString, summary);
    LookupSite site;
    QTemporaryDir dir;
    const QString input = dir.filePath(u"list.txt"_s);
    QVERIFY(writeFile(input, bytes));

    // Without --output, the records go to standard output as JSON lines.
    const Finished batch = runBatch(site.host(), {u"--batch"_s, input, u"--format"_s, u"jsonl"_s});

    // Several requests can be in flight, so the site may see them in any order; both lists are
    // sorted before comparing.
    QStringList sorted = site.asked();
    sorted.sort();
    asked.sort();
    QCOMPARE(sorted, asked);
    QVERIFY2(QString::fromUtf8(batch.err).contains(summary), batch.err.constData());
    // Every line that is not blank has its place in the output, repeats included.
    for (const QByteArray &line : batch.out.split('\n')) {
        if (!line.isEmpty())
            QVERIFY2(!QJsonDocument::fromJson(line).isNull(), line.constData());
    }
}

void TestBatchMode::noLookupSiteSet()
{
    // A build with a lookup site of its own has one even without the variable, so there is no
    // refusal to test.
    if (!QStringLiteral(BEIAN_BUILT_IN_LOOKUP_HOST).isEmpty())
        QSKIP("this build has a lookup site of its own");
    QProcess program;
    QProcessEnvironment env = headless(QString());
    // headless always inserts BEIAN_LOOKUP_HOST, here with an empty value, so it is removed to
    // leave the variable unset.
    env.remove(u"BEIAN_LOOKUP_HOST"_s);
    program.setProcessEnvironment(env);
    // The input is never read: the program says what is missing first.
    program.start(programUnderTest(), argumentsFor({u"--batch"_s, u"-"_s}));
    const Finished refused = finish(program);

    // A missing lookup site is a usage error, status 2, and nothing goes to standard output.
    QCOMPARE(refused.status, 2);
    const QString said = QString::fromUtf8(refused.err);
    // The message names both ways to set the site: the option and the environment variable.
    QVERIFY2(said.contains(u"没有设置备案查询网站"_s) && said.contains(u"--lookup-host"_s) &&
                 said.contains(u"BEIAN_LOOKUP_HOST"_s),
             qPrintable(said));
    QVERIFY(refused.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestBatchMode)
#include "tst_batchmode.moc"
