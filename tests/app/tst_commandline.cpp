// The program's command line: the addresses, the batch options, help, version and usage errors.
#include "app/CommandLine.h"
#include "platform/Addresses.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;
using Addresses::Which;

// Registered so that these enums can be data-table columns and be read back with QFETCH.
Q_DECLARE_METATYPE(CommandLine::Action)
Q_DECLARE_METATYPE(BatchOptions::Format)
Q_DECLARE_METATYPE(ProgramKind)

namespace {

// What one parse yields: the parsed command line together with everything it wrote to standard
// output and standard error.
struct Parsed
{
    CommandLine commandLine;
    QString out;
    QString err;
};

// A fixed first item stands in the place of the program path, so each test's arguments begin at
// the second item; the window's program is assumed unless a row says otherwise.
Parsed parse(const QStringList &arguments, ProgramKind program = ProgramKind::Window)
{
    Parsed parsed;
    QTextStream out(&parsed.out);
    QTextStream err(&parsed.err);
    parsed.commandLine =
        parseCommandLine(program, QStringList{u"beian-batch"_s} + arguments, out, err);
    // QTextStream buffers, so without these flushes the captured strings could still be empty when
    // compared.
    out.flush();
    err.flush();
    return parsed;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void batchOptions();
    void batchDefaults();
    void formatFromOutputName_data();
    void formatFromOutputName();
    void commandLineProgram_data();
    void commandLineProgram();
    void addressOptions_data();
    void addressOptions();
    void realProgramWithoutDisplay_data();
    void realProgramWithoutDisplay();
    void helpListsWindowAddresses_data();
    void helpListsWindowAddresses();
    void windowAddressesInBatchRuns_data();
    void windowAddressesInBatchRuns();
    void sourceOptions_data();
    void sourceOptions();
};

// Each row gives the arguments, the action expected, the exit status (0 to go ahead or after help
// and version, 2 for a usage error) and a piece of the standard-error text, empty when nothing may
// be written there.
void TestCommandLine::outcomes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorText"); // a piece of what goes to standard error

    using A = CommandLine::Action;
    QTest::newRow("nothing opens the window") << QStringList{} << A::Window << 0 << QString();
    // Qt's own -platform option is accepted by the window's program; the command-line program
    // refuses it in the "no window options" row.
    QTest::newRow("Qt's own option passes to Qt")
        << QStringList{u"-platform"_s, u"offscreen"_s} << A::Window << 0 << QString();
    QTest::newRow("help") << QStringList{u"--help"_s} << A::Exit << 0 << QString();
    QTest::newRow("short help") << QStringList{u"-h"_s} << A::Exit << 0 << QString();
    QTest::newRow("version") << QStringList{u"--version"_s} << A::Exit << 0 << QString();
    QTest::newRow("unknown option")
        << QStringList{u"--frob"_s} << A::Exit << 2 << u"未知选项：--frob"_s;
    QTest::newRow("stray argument")
        << QStringList{u"list.txt"_s} << A::Exit << 2 << u"多余的参数：list.txt"_s;
    QTest::newRow("missing value")
        << QStringList{u"--batch"_s} << A::Exit << 2 << u"选项 --batch 缺少取值"_s;
    QTest::newRow("batch option without batch")
        << QStringList{u"--jobs"_s, u"4"_s} << A::Exit << 2 << u"只能与 --batch 一起使用"_s;
    // A single "-" is accepted as the input, taken for standard input.
    QTest::newRow("batch from standard input")
        << QStringList{u"--batch"_s, u"-"_s} << A::Batch << 0 << QString();
    // 0 and 65 sit just outside the accepted range 1 to 64, so each end of it is checked.
    QTest::newRow("jobs zero") << QStringList{u"--batch=a"_s, u"--jobs=0"_s} << A::Exit << 2
                               << u"--jobs 的值“0”无效"_s;
    QTest::newRow("jobs 65") << QStringList{u"--batch=a"_s, u"--jobs=65"_s} << A::Exit << 2
                             << u"1 到 64"_s;
    QTest::newRow("jobs not a number") << QStringList{u"--batch=a"_s, u"--jobs=many"_s} << A::Exit
                                       << 2 << u"--jobs 的值“many”无效"_s;
    QTest::newRow("negative delay")
        << QStringList{u"--batch=a"_s, u"--delay=-1"_s} << A::Exit << 2 << u"--delay"_s;
    QTest::newRow("timeout zero") << QStringList{u"--batch=a"_s, u"--timeout=0"_s} << A::Exit << 2
                                  << u"--timeout"_s;
    QTest::newRow("unknown format") << QStringList{u"--batch=a"_s, u"--format=xml"_s} << A::Exit
                                    << 2 << u"block、csv 或 jsonl"_s;
    QTest::newRow("unknown encoding")
        << QStringList{u"--batch=a"_s, u"--encoding=big5"_s} << A::Exit << 2 << u"gbk 或 utf-8"_s;
    // A value that cannot be used as an address is a usage error with status 2, in window mode as
    // in batch mode.
    QTest::newRow("a malformed address is a usage error")
        << QStringList{u"--lookup-host"_s, u"http://lookup.test/"_s} << A::Exit << 2
        << u"选项 --lookup-host 的值“http://lookup.test/”不能使用"_s;
    QTest::newRow("a malformed address in batch mode too")
        << QStringList{u"--batch=a"_s, u"--forum-url"_s, u"bbs.test"_s} << A::Exit << 2
        << u"选项 --forum-url 的值“bbs.test”不能使用"_s;
    // --resume needs an output file, refuses the block format (an output named .txt is block) and
    // cannot be combined with --append.
    QTest::newRow("resume without an output")
        << QStringList{u"--batch=a"_s, u"--resume"_s} << A::Exit << 2 << u"--resume 需要"_s;
    QTest::newRow("resume of a block")
        << QStringList{u"--batch=a"_s, u"--resume"_s, u"--output=r.txt"_s} << A::Exit << 2
        << u"--resume 只能"_s;
    QTest::newRow("append and resume together")
        << QStringList{u"--batch=a"_s, u"--output=r.csv"_s, u"--append"_s, u"--resume"_s} << A::Exit
        << 2 << u"--append 与 --resume 不能同时使用"_s;
    QTest::newRow("append") << QStringList{u"--batch=a"_s, u"--output=r.csv"_s, u"--append"_s}
                            << A::Batch << 0 << QString();
    // jsonl output with --encoding=gbk is refused rather than written in another encoding.
    QTest::newRow("jsonl is never gbk")
        << QStringList{u"--batch=a"_s, u"--format=jsonl"_s, u"--encoding=gbk"_s} << A::Exit << 2
        << u"jsonl 格式总是 UTF-8"_s;
    QTest::newRow("unknown input encoding")
        << QStringList{u"--batch=a"_s, u"--input-encoding=big5"_s} << A::Exit << 2
        << u"auto、gbk 或 utf-8"_s;
}

void TestCommandLine::outcomes()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(int, status);
    QFETCH(QString, errorText);

    const Parsed parsed = parse(arguments);
    QCOMPARE(parsed.commandLine.action, action);
    // exitCode turns the parsed exitStatus into the number the process would end with.
    QCOMPARE(exitCode(parsed.commandLine.exitStatus), status);
    // An empty expected piece means standard error must be entirely empty, not just lacking some
    // text.
    if (errorText.isEmpty())
        QCOMPARE(parsed.err, QString());
    else
        QVERIFY2(parsed.err.contains(errorText), qPrintable(parsed.err));
    // A usage error shows the usage with it; help and version go to standard output.
    if (status == 2) {
        // Every status-2 row must also show the usage line and leave standard output empty.
        QVERIFY(parsed.err.contains(u"用法：beian-batch"_s));
        QCOMPARE(parsed.out, QString());
    }
}

// Mixes separate values with a flag-only option; the upper-case "UTF-8" still gives Utf8, so the
// encoding is matched without regard to case.
void TestCommandLine::batchOptions()
{
    const Parsed parsed =
        parse({u"--batch"_s, u"in.txt"_s, u"--output"_s, u"out.csv"_s, u"--format"_s, u"csv"_s,
               u"--encoding"_s, u"UTF-8"_s, u"--jobs"_s, u"16"_s, u"--delay"_s, u"250"_s,
               u"--retries"_s, u"3"_s, u"--timeout"_s, u"5"_s, u"--quiet"_s, u"--append"_s});
    QCOMPARE(parsed.err, QString());
    QCOMPARE(parsed.commandLine.action, CommandLine::Action::Batch);
    const BatchOptions &b = parsed.commandLine.batch;
    QCOMPARE(b.input, u"in.txt"_s);
    QCOMPARE(b.output, u"out.csv"_s);
    QCOMPARE(b.format, BatchOptions::Format::Csv);
    QCOMPARE(b.encoding, BatchOptions::Encoding::Utf8);
    QCOMPARE(b.jobs, 16);
    QCOMPARE(b.delayMs, 250);
    QCOMPARE(b.retries, 3);
    QCOMPARE(b.timeoutSeconds, 5);
    QVERIFY(b.quiet);
    QVERIFY(b.append);
    QVERIFY(!b.resume);
}

// With only --batch given: no output name (standard output), block format, the default encoding,
// one job, no delay, 2 retries and a 30 second timeout.
void TestCommandLine::batchDefaults()
{
    const Parsed parsed = parse({u"--batch=in.txt"_s});
    const BatchOptions &b = parsed.commandLine.batch;
    QCOMPARE(b.input, u"in.txt"_s);
    QCOMPARE(b.output, QString());
    QCOMPARE(b.format, BatchOptions::Format::Block);
    QCOMPARE(b.encoding, BatchOptions::Encoding::Default);
    QCOMPARE(b.jobs, 1);
    QCOMPARE(b.delayMs, 0);
    QCOMPARE(b.retries, 2);
    QCOMPARE(b.timeoutSeconds, 30);
    QVERIFY(!b.quiet);
    QVERIFY(!b.append);
}

void TestCommandLine::formatFromOutputName_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<BatchOptions::Format>("format");
    using F = BatchOptions::Format;
    // The upper-case ".CSV" still gives Csv, so the extension is matched without regard to case.
    QTest::newRow(".csv") << QStringList{u"--output=r.CSV"_s} << F::Csv;
    QTest::newRow(".jsonl") << QStringList{u"--output=r.jsonl"_s} << F::Jsonl;
    QTest::newRow(".ndjson") << QStringList{u"--output=r.ndjson"_s} << F::Jsonl;
    QTest::newRow(".txt") << QStringList{u"--output=r.txt"_s} << F::Block;
    // With no --output, results go to standard output in the block format.
    QTest::newRow("standard output") << QStringList{} << F::Block;
    // An explicit --format wins over what the output's extension would give.
    QTest::newRow("--format wins")
        << QStringList{u"--output=r.csv"_s, u"--format=jsonl"_s} << F::Jsonl;
}

void TestCommandLine::formatFromOutputName()
{
    QFETCH(QStringList, arguments);
    QFETCH(BatchOptions::Format, format);
    const Parsed parsed = parse(QStringList{u"--batch=in.txt"_s} + arguments);
    QCOMPARE(parsed.err, QString());
    QCOMPARE(parsed.commandLine.batch.format, format);
}

// The command-line program takes the list as its one plain argument and has no --batch; every row
// here is parsed as that program.
void TestCommandLine::commandLineProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("input");     // for a batch
    QTest::addColumn<QString>("errorText"); // for a usage error

    QTest::newRow("the list is the argument")
        << QStringList{u"list.txt"_s, u"--jobs=2"_s} << 0 << u"list.txt"_s << QString();
    // Options may come before the list, and "-" works as the list here too.
    QTest::newRow("options before the list")
        << QStringList{u"--format=csv"_s, u"-"_s} << 0 << u"-"_s << QString();
    QTest::newRow("no list") << QStringList{u"--jobs=2"_s} << 2 << QString()
                             << u"缺少要查询的文件"_s;
    QTest::newRow("two lists") << QStringList{u"a.txt"_s, u"b.txt"_s} << 2 << QString()
                               << u"多余的参数：b.txt"_s;
    // --batch itself is an unknown option to the command-line program.
    QTest::newRow("no --batch") << QStringList{u"--batch=a.txt"_s} << 2 << QString()
                                << u"未知选项：--batch"_s;
    QTest::newRow("no window options")
        << QStringList{u"a.txt"_s, u"-platform"_s, u"xcb"_s} << 2 << QString() << u"未知选项"_s;
    QTest::newRow("a bad option value")
        << QStringList{u"a.txt"_s, u"--jobs=0"_s} << 2 << QString() << u"--jobs 的值“0”无效"_s;
}

void TestCommandLine::commandLineProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, input);
    QFETCH(QString, errorText);

    // Parsed as the command-line program, whose usage line names the list it needs.
    const Parsed parsed = parse(arguments, ProgramKind::CommandLine);
    QCOMPARE(exitCode(parsed.commandLine.exitStatus), status);
    if (status == 0) {
        QCOMPARE(parsed.err, QString());
        QCOMPARE(parsed.commandLine.action, CommandLine::Action::Batch);
        QCOMPARE(parsed.commandLine.batch.input, input);
    } else {
        QCOMPARE(parsed.commandLine.action, CommandLine::Action::Exit);
        QVERIFY2(parsed.err.contains(errorText), qPrintable(parsed.err));
        // Every usage error of this program shows its own usage line, which names the list it
        // takes.
        QVERIFY(parsed.err.contains(u"用法：beian-batch-cli 文件|-"_s));
    }
}

// An empty lookup, update or forum column means the environment's value must come through; refused
// counts the values named as unusable on standard error.
void TestCommandLine::addressOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lookup"); // empty: what the environment or the build gives
    QTest::addColumn<QString>("update");
    QTest::addColumn<QString>("forum");
    QTest::addColumn<int>("refused");

    QTest::newRow("all three") << QStringList{u"--lookup-host=lookup.test:81"_s, u"--update-host"_s,
                                              u"[::1]:82"_s, u"--forum-url"_s,
                                              u"https://forum.test/"_s}
                               << u"lookup.test:81"_s << u"[::1]:82"_s << u"https://forum.test/"_s
                               << 0;
    // When an option is given twice, the later value replaces the earlier one.
    QTest::newRow("the last of two counts")
        << QStringList{u"--lookup-host=a.test"_s, u"--lookup-host=b.test"_s} << u"b.test"_s
        << QString() << QString() << 0;
    QTest::newRow("none given") << QStringList() << QString() << QString() << QString() << 0;
}

void TestCommandLine::addressOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, lookup);
    QFETCH(QString, update);
    QFETCH(QString, forum);
    QFETCH(int, refused);

    // The environment names all three; only a valid option wins over it.
    QProcessEnvironment environment;
    // The environment is built empty and filled here, so only these three variables reach resolve
    // and the test machine's own environment plays no part.
    environment.insert(u"BEIAN_LOOKUP_HOST"_s, u"env-lookup.test"_s);
    environment.insert(u"BEIAN_UPDATE_HOST"_s, u"env-update.test"_s);
    environment.insert(u"BEIAN_FORUM_URL"_s, u"http://env-forum.test/"_s);
    const Parsed parsed = parse(arguments);
    QCOMPARE(parsed.commandLine.action, CommandLine::Action::Window);
    // Resolves the parsed addresses against the prepared environment; the third argument is left
    // empty.
    const AddressSet addresses = Addresses::resolve(parsed.commandLine.addresses, environment, {});
    QCOMPARE(addresses.lookupHost, lookup.isEmpty() ? u"env-lookup.test"_s : lookup);
    QCOMPARE(addresses.updateHost, update.isEmpty() ? u"env-update.test"_s : update);
    QCOMPARE(addresses.forumUrl, forum.isEmpty() ? u"http://env-forum.test/"_s : forum);
    // Each refused value is named on standard error.
    QCOMPARE(parsed.err.count(u"不能使用"_s), refused);
}

void TestCommandLine::realProgramWithoutDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString window = QStringLiteral(BEIAN_PROGRAM);
    const QString cli = QStringLiteral(BEIAN_CLI_PROGRAM);
    // The built executables are run, their paths given by BEIAN_PROGRAM and BEIAN_CLI_PROGRAM, to
    // show that help, version and usage errors finish without any display.
    QTest::newRow("help") << window << QStringList{u"--help"_s} << 0 << u"用法：beian-batch"_s
                          << QString();
    QTest::newRow("version") << window << QStringList{u"--version"_s} << 0
                             << u"beian-batch 1.1.0\n"_s << QString();
    QTest::newRow("unknown option") << window << QStringList{u"--no-such-option"_s} << 2
                                    << QString() << u"未知选项：--no-such-option"_s;
    QTest::newRow("cli help, in Chinese")
        << cli << QStringList{u"--help"_s} << 0 << u"用法：beian-batch-cli 文件|-"_s << QString();
    QTest::newRow("cli version") << cli << QStringList{u"--version"_s} << 0
                                 << u"beian-batch-cli 1.1.0\n"_s << QString();
    QTest::newRow("cli without a list")
        << cli << QStringList{} << 2 << QString() << u"缺少要查询的文件"_s;
}

void TestCommandLine::realProgramWithoutDisplay()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);

    // No display of any kind: a window, or even the start of a GUI application, would end the
    // program with another status.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables Qt finds no display, so only a program that never starts its GUI can
    // end with the expected status.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // Gives each run 20 seconds; a program still running after that fails the test.
    QVERIFY(process.waitForFinished(20000));
    // NormalExit rules out a crash; only then is the exit code meaningful.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    if (err.isEmpty())
        QCOMPARE(stdErr, QString());
    else
        QVERIFY2(stdErr.contains(err) && stdErr.contains(u"用法："_s), qPrintable(stdErr));
}

void TestCommandLine::helpListsWindowAddresses_data()
{
    QTest::addColumn<ProgramKind>("program");
    QTest::addColumn<bool>("listed");

    // Both programs list --lookup-host; only the window's program lists the update and forum
    // options and their environment variable.
    QTest::newRow("the window's program") << ProgramKind::Window << true;
    // The command-line program checks for no update and opens no forum.
    QTest::newRow("the command-line program") << ProgramKind::CommandLine << false;
}

void TestCommandLine::helpListsWindowAddresses()
{
    QFETCH(ProgramKind, program);
    QFETCH(bool, listed);

    const QString help = commandLineHelp(program);
    QVERIFY(help.contains(u"  --lookup-host <主机>"_s));
    QCOMPARE(help.contains(u"--update-host"_s), listed);
    QCOMPARE(help.contains(u"--forum-url"_s), listed);
    QCOMPARE(help.contains(u"BEIAN_UPDATE_HOST"_s), listed);
}

void TestCommandLine::windowAddressesInBatchRuns_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments"); // after the list and the run's own options
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorText"); // empty: the run goes ahead

    const QString window = QStringLiteral(BEIAN_PROGRAM);
    const QString cli = QStringLiteral(BEIAN_CLI_PROGRAM);
    // The command-line program refuses the window's address options in every form: with = or a
    // separate value, with no value at all, and after valid batch options.
    QTest::newRow("cli refuses --update-host")
        << cli << QStringList{u"--update-host=update.test"_s} << 2
        << u"beian-batch-cli：选项 --update-host 只能用于窗口程序 beian-batch，"
           u"beian-batch-cli 不接受此选项"_s;
    QTest::newRow("cli refuses --forum-url with its value apart")
        << cli << QStringList{u"--forum-url"_s, u"https://forum.test/"_s} << 2
        << u"beian-batch-cli：选项 --forum-url 只能用于窗口程序 beian-batch，"
           u"beian-batch-cli 不接受此选项"_s;
    QTest::newRow("cli refuses --update-host without a value")
        << cli << QStringList{u"--update-host"_s} << 2 << u"选项 --update-host 只能用于窗口程序"_s;
    QTest::newRow("cli refuses a valid --forum-url after valid batch options")
        << cli << QStringList{u"--jobs=2"_s, u"--forum-url=https://forum.test/"_s} << 2
        << u"选项 --forum-url 只能用于窗口程序"_s;
    QTest::newRow("the window's batch takes both")
        << window
        << QStringList{u"--update-host"_s, u"update.test"_s, u"--forum-url"_s,
                       u"https://forum.test/"_s}
        << 0 << QString();
    // The window's program takes both options in batch mode but still refuses a value it cannot
    // use.
    QTest::newRow("the window's batch still checks them")
        << window << QStringList{u"--update-host"_s, u"bad host"_s} << 2
        << u"选项 --update-host 的值“bad host”不能使用"_s;
}

void TestCommandLine::windowAddressesInBatchRuns()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, errorText);

    // An empty list: a run that goes ahead ends at once, without asking any site.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString list = dir.filePath(u"list.txt"_s);
    const QString output = dir.filePath(u"results.txt"_s);
    // Opened for writing and closed again, the list file exists and is empty.
    QFile listFile(list);
    QVERIFY(listFile.open(QIODevice::WriteOnly));
    listFile.close();

    // The window's program needs --batch before the list; the command-line program takes the list
    // as a plain argument.
    QStringList all = program == QStringLiteral(BEIAN_PROGRAM) ? QStringList{u"--batch"_s, list}
                                                               : QStringList{list};
    // The lookup host is pointed at the local machine so that nothing outside is asked; the row's
    // own arguments come last, after valid options.
    all << u"--lookup-host=127.0.0.1:9"_s << u"--output"_s << output << u"--quiet"_s << arguments;
    QProcess process;
    process.start(program, all);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    const QString stdErr = QString::fromUtf8(process.readAllStandardError());
    if (errorText.isEmpty()) {
        QCOMPARE(stdErr, QString());
        // Even an empty list, once the run goes ahead, creates the output file.
        QVERIFY(QFile::exists(output));
    } else {
        // The message on a line of its own, then the usage; nothing was run, so nothing was
        // written.
        QVERIFY2(stdErr.section(u'\n', 0, 0).contains(errorText), qPrintable(stdErr));
        QVERIFY2(stdErr.section(u'\n', 1, 1).startsWith(u"用法："_s), qPrintable(stdErr));
        // A refused run must not have created the output file.
        QVERIFY(!QFile::exists(output));
    }
}

void TestCommandLine::sourceOptions_data()
{
    QTest::addColumn<ProgramKind>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("checkDomain");
    QTest::addColumn<QString>("errorText");

    using A = CommandLine::Action;
    const ProgramKind cli = ProgramKind::CommandLine;
    const ProgramKind window = ProgramKind::Window;
    QTest::newRow("no source") << cli << QStringList{u"l.txt"_s} << A::Batch << QStringList()
                               << QString() << QString();
    // Several --source values are kept in the order given and exactly as written, whether a plain
    // name or a file path.
    QTest::newRow("sources in their order")
        << cli << QStringList{u"l.txt"_s, u"--source"_s, u"b"_s, u"--source"_s, u"./a.conf"_s}
        << A::Batch << QStringList{u"b"_s, u"./a.conf"_s} << QString() << QString();
    QTest::newRow("window batch with a source")
        << window << QStringList{u"--batch"_s, u"l.txt"_s, u"--source=page"_s} << A::Batch
        << QStringList{u"page"_s} << QString() << QString();
    QTest::newRow("listing") << cli << QStringList{u"--sources"_s} << A::ListSources
                             << QStringList() << QString() << QString();
    // The --check domain is stored trimmed: " a.example " becomes "a.example".
    QTest::newRow("check") << cli
                           << QStringList{u"--source"_s, u"r"_s, u"--check"_s, u" a.example "_s}
                           << A::CheckSource << QStringList{u"r"_s} << u"a.example"_s << QString();
    // --timeout may go with --check even though no list is given.
    QTest::newRow("check with a time limit")
        << cli << QStringList{u"--check"_s, u"a.example"_s, u"--timeout"_s, u"5"_s}
        << A::CheckSource << QStringList() << u"a.example"_s << QString();
    // An empty --source value is refused; a --check value of only spaces is refused as empty too,
    // once trimmed.
    QTest::newRow("empty source") << cli << QStringList{u"l.txt"_s, u"--source"_s, QString()}
                                  << A::Exit << QStringList() << QString()
                                  << u"--source 的值为空"_s;
    QTest::newRow("empty check") << cli << QStringList{u"--check"_s, u" "_s} << A::Exit
                                 << QStringList() << QString() << u"--check 的域名为空"_s;
    // --sources and --check exclude each other, and a list given with --check is reported as an
    // extra argument.
    QTest::newRow("listing and check")
        << cli << QStringList{u"--sources"_s, u"--check"_s, u"a.example"_s} << A::Exit
        << QStringList() << QString() << u"不能同时使用"_s;
    QTest::newRow("check with a list as well")
        << cli << QStringList{u"l.txt"_s, u"--check"_s, u"a.example"_s} << A::Exit << QStringList()
        << QString() << u"多余的参数：l.txt"_s;
    // The window's program refuses --check and names the command-line program as the one that
    // takes it.
    QTest::newRow("window has no check")
        << window << QStringList{u"--check"_s, u"a.example"_s} << A::Exit << QStringList()
        << QString() << u"只能用于命令行程序 beian-batch-cli"_s;
    // The window asks the same sources as a batch run.
    QTest::newRow("window with a source")
        << window << QStringList{u"--source"_s, u"page"_s} << A::Window << QStringList{u"page"_s}
        << QString() << QString();
}

void TestCommandLine::sourceOptions()
{
    QFETCH(ProgramKind, program);
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QStringList, sources);
    QFETCH(QString, checkDomain);
    QFETCH(QString, errorText);

    const Parsed parsed = parse(arguments, program);
    QCOMPARE(parsed.commandLine.action, action);
    // Rows that go ahead must match the sources and the domain and write nothing to standard
    // error; refused rows must end with status 2 and name the problem.
    if (action != CommandLine::Action::Exit) {
        QCOMPARE(parsed.commandLine.sources, sources);
        QCOMPARE(parsed.commandLine.checkDomain, checkDomain);
        QCOMPARE(parsed.err, QString());
    } else {
        QCOMPARE(int(parsed.commandLine.exitStatus), 2);
        QVERIFY2(parsed.err.contains(errorText), qPrintable(parsed.err));
    }
    // Both programs list --source in their help; only the command-line program the tools.
    const QString help = commandLineHelp(program);
    // Both programs' help lists --source; only the command-line program's help lists --check.
    QVERIFY(help.contains(u"  --source <名称|文件>"_s));
    QCOMPARE(help.contains(u"  --check <域名>"_s), program == ProgramKind::CommandLine);
}

// Runs the tests with a core application only, so no GUI is started.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
