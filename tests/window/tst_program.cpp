// The real program, started as a user would start it, against a local update server.
#include "FakeBrowser.h"
#include "LocalHttpServer.h"
#include "VncKeyboard.h"

#include <QProcess>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace Qt::StringLiterals;

class TestProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newerVersionOpensForumAndEnds();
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

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
