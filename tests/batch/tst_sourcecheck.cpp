// Sources on the command line: --check shows how an answer was read, --sources lists what is
// found, and a source that cannot be used ends the program before anything is asked.
#include "LocalHttpServer.h"
#include "TestFiles.h"

#include "batch/SourceCheck.h"
#include "lookup/SourceFile.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// A registry service and a lookup site in one, counting what it is asked.
struct Service
{
    // Local HTTP server that plays both the registry service and the lookup site; realProgram
    // points the child process at its host through BEIAN_LOOKUP_HOST.
    LocalHttpServer server;
    // Counts every request that reaches either route. realProgram reads it after the child has
    // exited to tell whether the program asked anything at all.
    std::atomic<int> requests = 0;

    Service()
    {
        // The domain to look up comes in the search parameter. registered.example gets one full
        // record, broken.example gets an answer with code 500, and any other domain, or no
        // parameter at all, gets an empty list.
        server.server().Get(
            "/query/web", [this](const httplib::Request &request, httplib::Response &response) {
                ++requests;
                const std::string domain = request.get_param_value("search");
                std::string body;
                if (domain == "registered.example") {
                    body = R"({"code":200,"params":{"list":[{"domain":"registered.example",)"
                           R"("serviceLicence":"京ICP备12345678号-1","unitName":"某某有限公司",)"
                           R"("natureName":"企业","updateRecordTime":"2021-03-04 10:11:12"}]}})";
                } else if (domain == "broken.example") {
                    // Code 500 fails the source's good = code:200 condition, so the check reports
                    // the answer as not understood and ends with NotAllAnswered (exit 3 in
                    // realProgram).
                    body = R"({"code":500})";
                } else {
                    body = R"({"code":200,"params":{"list":[]}})";
                }
                // Said to be HTML without a charset: the reader must take the bytes as UTF-8
                // anyway.
                response.set_content(body, "text/html");
            });
        // Answers every path under /search/ with the same fixed page, whatever the domain. So a
        // domain looked up through the built-in page source in realProgram comes back as 未备案.
        server.server().Get(R"(/search/(.*))",
                            [this](const httplib::Request &, httplib::Response &response) {
                                ++requests;
                                response.set_content("<p>未备案</p>", "text/html; charset=utf-8");
                            });
        server.start();
    }

    // Builds the text of a source file whose url points at the /query/web route, with {domain}
    // left to be filled in. It reads the answer as JSON and takes params.list as the records. It
    // picks the record whose domain field matches, then maps serviceLicence, unitName, natureName
    // and updateRecordTime to the shown fields.
    QByteArray sourceFile() const
    {
        return "url = " + server.url(u"/query/web?search={domain}"_s).toUtf8() +
               "\nanswer = json\ngood = code:200\nrecords = params.list\ndomain = domain\n"
               "number = serviceLicence\nholder = unitName\nholder_kind = natureName\n"
               "approved = updateRecordTime\n";
    }
};

} // namespace

// One test runs SourceCheck in-process on a parsed source. The other runs the built programs as
// child processes against the same service.
class TestSourceCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkShowsHowItRead_data();
    void checkShowsHowItRead();
    void realProgram_data();
    void realProgram();
};

// Each row names the domain, whether the server is reachable, the expected ExitStatus and pieces
// that must appear somewhere in the report. Order in the report is not checked.
void TestSourceCheck::checkShowsHowItRead_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines"); // pieces the output must hold

    QTest::newRow("registered, every field shown")
        << u"registered.example"_s << true << int(ExitStatus::Success)
        << QStringList{u"HTTP 状态：200"_s,
                       u"记录数：1（params.list）"_s,
                       u"与域名相符的记录：第 1 条"_s,
                       u"  取字段 serviceLicence = 京ICP备12345678号-1"_s,
                       u"  取字段 natureName = 企业"_s,
                       u"结论：已备案"_s,
                       u"备案号：京ICP备12345678号-1"_s,
                       u"主办单位：某某有限公司"_s,
                       u"审核日期：2021-03-04"_s};
    // free.example falls to the empty-list answer, so zero records is a clear not-registered
    // result and still counts as Success.
    QTest::newRow("not registered")
        << u"free.example"_s << true << int(ExitStatus::Success)
        << QStringList{u"记录数：0"_s, u"与域名相符的记录：无"_s, u"结论：未备案"_s};
    QTest::newRow("answer not understood")
        << u"broken.example"_s << true << int(ExitStatus::NotAllAnswered)
        << QStringList{u"good 条件：code:200  不满足"_s, u"无法读懂：应答不满足 good 条件"_s,
                       u"结论：未知（无法读懂应答）"_s};
    // The url is swapped for a loopback port with nothing on it. The connection is refused, no
    // HTTP status is shown and the result is NotAllAnswered.
    QTest::newRow("nothing listening")
        << u"registered.example"_s << false << int(ExitStatus::NotAllAnswered)
        << QStringList{u"HTTP 状态：（没有应答）"_s, u"未取得应答：连接被拒绝"_s,
                       u"结论：未取得页面"_s};
}

// The path given to parse only names the source in the report. The expected header line shows
// registry, taken from the file name, with the path in brackets.
void TestSourceCheck::checkShowsHowItRead()
{
    QFETCH(QString, domain);
    QFETCH(bool, listening);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    Service service;
    SourceFile::Read read = SourceFile::parse(service.sourceFile(), u"/x/registry.conf"_s);
    QVERIFY2(read.ok(), qPrintable(read.error));
    // Replaced after parsing, so only the address changes and the field mapping stays the same.
    if (!listening)
        read.source.url = u"http://127.0.0.1:%1/?q={domain}"_s.arg(unusedLoopbackPort());

    QString text;
    QTextStream out(&text);
    const ExitStatus result = SourceCheck::checkAll({read.source}, domain, 5000, 10000, out);
    // Flushed before text is read, since QTextStream buffers and text could otherwise be missing
    // the end of the report.
    out.flush();
    QCOMPARE(int(result), status);
    QVERIFY2(text.contains(u"来源：registry（/x/registry.conf）\n"_s), qPrintable(text));
    // addressFor fills {domain} into the url, so this checks that the report shows the address
    // actually used.
    QVERIFY2(text.contains(u"地址："_s + read.source.addressFor(domain) + u'\n'), qPrintable(text));
    for (const QString &line : lines)
        QVERIFY2(text.contains(line), qPrintable(u"no “"_s + line + u"” in:\n"_s + text));
}

// Status 0 is a full answer, 3 means an answer could not be used, and 2 is a source or option
// error found before any lookup. The asked column tells whether the service must have seen a
// request.
void TestSourceCheck::realProgram_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<QStringList>("arguments"); // "@" is the folder of the test's files
    QTest::addColumn<QString>("sourcesVariable");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<bool>("asked");

    QTest::newRow("check through a named source")
        << false << QStringList{u"--source"_s, u"registry"_s, u"--check"_s, u"registered.example"_s}
        << QString() << 0 << QStringList{u"结论：已备案"_s, u"备案号：京ICP备12345678号-1"_s}
        << QString() << true;
    QTest::newRow("check through a source from the environment")
        << false << QStringList{u"--check"_s, u"free.example"_s} << u"registry"_s << 0
        << QStringList{u"结论：未备案"_s} << QString() << true;
    QTest::newRow("check of a file by its path")
        << false
        << QStringList{u"--source"_s, u"@/registry.conf"_s, u"--check"_s, u"broken.example"_s}
        << QString() << 3 << QStringList{u"结论：未知"_s} << QString() << true;
    QTest::newRow("check through the built-in page")
        << false << QStringList{u"--check"_s, u"free.example"_s} << QString() << 0
        << QStringList{u"来源：page"_s, u"结论：未备案"_s} << QString() << true;
    // Lists built-in and user sources. The broken source is still listed, together with the line
    // its error points to.
    QTest::newRow("list of sources")
        << false << QStringList{u"--sources"_s} << QString() << 0
        << QStringList{u"  page  [内置] http://"_s, u"  registry  [用户配置] @/config/"_s,
                       u"  broken  [用户配置]"_s, u"第 2 行"_s}
        << QString() << false;
    // An unknown source must end the run with status 2 before any domain in list.txt is looked up.
    QTest::newRow("unknown source in a batch run")
        << false << QStringList{u"@/list.txt"_s, u"--source"_s, u"nosuch"_s} << QString() << 2
        << QStringList() << u"找不到来源“nosuch”"_s << false;
    // One bad source in BEIAN_SOURCES stops the run even though registry on its own would work.
    QTest::newRow("broken source from the environment")
        << false << QStringList{u"@/list.txt"_s} << u"registry,broken"_s << 2 << QStringList()
        << u"broken.conf 第 2 行"_s << false;
    QTest::newRow("unknown source in the window's batch run")
        << true << QStringList{u"--batch"_s, u"@/list.txt"_s, u"--source"_s, u"nosuch"_s}
        << QString() << 2 << QStringList() << u"找不到来源“nosuch”"_s << false;
    QTest::newRow("check with an unknown source")
        << false << QStringList{u"--source"_s, u"nosuch"_s, u"--check"_s, u"a.example"_s}
        << QString() << 2 << QStringList() << u"找不到来源“nosuch”"_s << false;
    QTest::newRow("the window has no --sources")
        << true << QStringList{u"--sources"_s} << QString() << 2 << QStringList()
        << u"只能用于命令行程序 beian-batch-cli"_s << false;
}

// Each run gets its own temporary config tree, so sources come only from files written here.
void TestSourceCheck::realProgram()
{
    QFETCH(bool, window);
    QFETCH(QStringList, arguments);
    QFETCH(QString, sourcesVariable);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QFETCH(bool, asked);

    Service service;
    QTemporaryDir dir;
    // The folder the programs search for user sources once XDG_CONFIG_HOME is set to dir/config.
    const QString folder = dir.filePath(u"config/beian-batch/sources"_s);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + u"/registry.conf"_s, service.sourceFile()));
    // A source whose error is reported against its second line; the list and batch rows expect
    // broken.conf 第 2 行.
    QVERIFY(
        writeFile(folder + u"/broken.conf"_s, "url = http://x.example/{domain}\nanswer = xml\n"));
    // A second copy outside the config folder, for the row that names a source by its path.
    QVERIFY(writeFile(dir.filePath(u"registry.conf"_s), service.sourceFile()));
    QVERIFY(writeFile(dir.filePath(u"list.txt"_s), "registered.example\n"));
    for (QString &argument : arguments)
        argument.replace(u"@"_s, dir.path());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Display variables are removed, so the window program has no display from the parent
    // environment. Its rows here all expect status 2.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    environment.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
    environment.insert(u"BEIAN_LOOKUP_HOST"_s, service.server.host());
    // Removed first so a value inherited from the outer environment cannot choose sources for rows
    // that set none.
    environment.remove(u"BEIAN_SOURCES"_s);
    if (!sourcesVariable.isEmpty())
        environment.insert(u"BEIAN_SOURCES"_s, sourcesVariable);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(window ? QStringLiteral(BEIAN_PROGRAM) : QStringLiteral(BEIAN_CLI_PROGRAM),
                  arguments);
    QVERIFY(process.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    // On a wrong exit code, both streams are printed to show why.
    QVERIFY2(process.exitCode() == status, qPrintable(stdOut + stdErr));
    for (QString piece : out) {
        // Listed paths include the temporary folder, so expected pieces get the same @ replacement
        // as the arguments.
        piece.replace(u"@"_s, dir.path());
        QVERIFY2(stdOut.contains(piece), qPrintable(u"no “"_s + piece + u"” in:\n"_s + stdOut));
    }
    if (!err.isEmpty())
        QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
    // The count proves in both directions whether lookups happened: rows that stop early or only
    // list sources must leave it at zero.
    QCOMPARE(service.requests > 0, asked);
}

// The tests create no widgets, so no GUI application object is needed.
QTEST_GUILESS_MAIN(TestSourceCheck)
#include "tst_sourcecheck.moc"
