// The real program, started as a user would start it, against a local update server.
#include "FakeBrowser.h"
#include "LocalHttpServer.h"
#include "VncKeyboard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace Qt::StringLiterals;

class TestProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newerVersionOpensForumAndEnds();
    void noDisplaySaysSoAndEnds_data();
    void noDisplaySaysSoAndEnds();
};

void TestProgram::newerVersionOpensForumAndEnds()
{
    std::atomic<int> requests = 0;
    LocalHttpServer server;
    server.server().Get("/version/main.txt",
                        [&requests](const httplib::Request &, httplib::Response &res) {
                            ++requests;
                            res.set_content("duda:V1.2|", "text/plain");
                        });
    server.start();

    FakeBrowser browser;

    // The program draws on a VNC screen, so that its message box can be answered with a key.
    const int vncPort = unusedLoopbackPort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"vnc:port=%1"_s.arg(vncPort));
    env.insert(u"BEIAN_UPDATE_HOST"_s, server.host());
    env.insert(u"BEIAN_FORUM_URL"_s, u"http://forum.korvane.test/"_s);
    env.insert(u"PATH"_s, browser.path());
    env.remove(u"BROWSER"_s);
    env.remove(u"DEFAULT_BROWSER"_s);

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(BEIAN_PROGRAM), {});
    QVERIFY(program.waitForStarted());

    // The notice comes up once the version file has been read; Return closes it. Until then a
    // Return reaches the main window, where it does nothing.
    QTRY_VERIFY_WITH_TIMEOUT(requests > 0, 20000);
    VncKeyboard keyboard;
    QTimer typist;
    typist.setInterval(100);
    connect(&typist, &QTimer::timeout, this, [&] {
        if (!keyboard.isConnected())
            keyboard.connectTo(quint16(vncPort));
        keyboard.typeKey(VncKeyboard::kReturn);
    });
    typist.start();
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QProcess::NotRunning, 20000);
    typist.stop();

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(requests.load(), 1);
    QTRY_COMPARE(browser.opened(), u"http://forum.korvane.test/\n"_s);
}

void TestProgram::noDisplaySaysSoAndEnds_data()
{
    QTest::addColumn<QString>("display");        // empty: unset
    QTest::addColumn<QString>("waylandDisplay"); // empty: unset
    QTest::addColumn<QString>("platform");       // QT_QPA_PLATFORM; empty: unset

    // An X display number with no server behind it.
    int unused = 4321;
    while (QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(unused)))
        ++unused;
    const QString nowhere = u":%1"_s.arg(unused);
    QTest::newRow("nothing names a display") << QString() << QString() << QString();
    QTest::newRow("an X display that does not exist") << nowhere << QString() << QString();
    QTest::newRow("xcb asked for, its display does not exist") << nowhere << QString() << u"xcb"_s;
    QTest::newRow("a Wayland display that does not exist")
        << QString() << u"beian-no-such-wayland"_s << QString();
}

void TestProgram::noDisplaySaysSoAndEnds()
{
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    QFETCH(QString, platform);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] :
         {std::pair{u"DISPLAY"_s, display}, std::pair{u"WAYLAND_DISPLAY"_s, waylandDisplay},
          std::pair{u"QT_QPA_PLATFORM"_s, platform}}) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    env.remove(u"XDG_SESSION_TYPE"_s);
    // A core file, if the program aborted, would land in a folder of the test's own.
    QTemporaryDir folder;
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(BEIAN_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    QVERIFY(program.waitForFinished(60000));

    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             u"beian-batch：没有可用的图形显示，无法打开窗口。不开窗口查询域名请用 beian-batch-cli "
             u"文件，或 beian-batch --batch 文件。\n"_s);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
