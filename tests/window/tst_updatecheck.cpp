/*
 * Tests the update check started by updateCheck().gx() and the forum button Command1(4). For each
 * answer from the version server, it checks which message is asked, whether the working buttons
 * are unlocked, what panel 2 says, and whether the program exits and opens the forum. PATH is set
 * to a FakeBrowser's directory with BROWSER and DEFAULT_BROWSER unset, so the forum is opened
 * through the fake opener, whose opened() records the addresses it was asked for. Prompts are
 * scripted with queued answers, and the exit function is replaced by a recorder so the test
 * process keeps running.
 */
#include "FakeBrowser.h"
#include "LocalHttpServer.h"
#include "window/Form1.h"

#include "FormHelpers.h"
#include "window/StatusBar.h"
#include "window/UpdateCheck.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The fake opener records this address followed by a newline.
constexpr auto kForumUrl = "http://forum.korvane.test/";
const QString kInitialStatus = u"正在检测是否有最新版本.."_s;
const QString kWarning = u"检测更新失败!请您稍后再试,暂时使用原版"_s;

// Records the order in which watched widgets become enabled.
class EnableRecorder : public QObject
{
public:
    QStringList order;

protected:
    // Records a name only when a widget turns enabled, not disabled, and returns false so the
    // event still reaches the widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && static_cast<QWidget *>(watched)->isEnabled())
            order.append(watched->objectName());
        return false;
    }
};

// The four buttons the check unlocks. The forum button Command1(4) is left out; outcomes() checks
// separately that it is enabled in every case.
QList<QWidget *> workingButtons(const Form1 &form)
{
    return {form.Command1(0), form.Command1(2), form.Command1(3), form.Command2()};
}

// True when every working button's enabled state equals the given value.
bool allEnabled(const Form1 &form, bool enabled)
{
    const QList<QWidget *> buttons = workingButtons(form);
    return std::all_of(buttons.begin(), buttons.end(),
                       [enabled](QWidget *w) { return w->isEnabled() == enabled; });
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void outcomes_data();
    void outcomes();
    void currentVersionUnlocksButtonsInOrder();
    void forumButtonOpensBrowserAndKeepsRunning();
    void forumButtonWithoutBrowserSaysSo();
    void noUpdateServerAsksNobody();
    void forumNotShown_data();
    void forumNotShown();

private:
    FakeBrowser m_browser;
};

void TestUpdateCheck::initTestCase()
{
    // PATH becomes only the fake browser's directory, so an opener looked up on PATH can only be
    // found there.
    qputenv("PATH", QFile::encodeName(m_browser.path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
}

void TestUpdateCheck::init()
{
    // Reinstalled before each test because some tests uninstall or break the fake opener.
    QVERIFY(m_browser.install());
}

void TestUpdateCheck::outcomes_data()
{
    QTest::addColumn<int>("status"); // 0: no server at all
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // empty: no message box
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QString>("panel2");
    QTest::addColumn<bool>("ended");

    const QString failedStatus = u"检测更新失败，继续使用当前版本.."_s;
    // "duda:V1.1|" matches this build and unlocks the buttons. A newer version shows style 64,
    // keeps the buttons locked, exits with 0 and opens the forum. An entry missing the "|" is also
    // treated as newer, with empty brackets. An empty, missing or 404 answer shows style 48 and
    // unlocks the buttons.
    QTest::newRow("current version") << 200 << QByteArray("duda:V1.1|") << QString() << 0 << true
                                     << u"欢迎使用Korvane系列软件"_s << false;
    QTest::newRow("newer version") << 200 << QByteArray("duda:V1.2|")
                                   << u"发现最新版本![V1.2]\r\n \r\n确定后自动打开官方论坛!"_s << 64
                                   << false << kInitialStatus << true;
    QTest::newRow("entry without terminator")
        << 200 << QByteArray("duda:V1.1") << u"发现最新版本![]\r\n \r\n确定后自动打开官方论坛!"_s
        << 64 << false << kInitialStatus << true;
    QTest::newRow("empty answer") << 200 << QByteArray() << kWarning << 48 << true << failedStatus
                                  << false;
    QTest::newRow("no server") << 0 << QByteArray() << kWarning << 48 << true << failedStatus
                               << false;
    QTest::newRow("error page without the key")
        << 404 << QByteArray("<html><body>Not Found</body></html>") << kWarning << 48 << true
        << failedStatus << false;
}

void TestUpdateCheck::outcomes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(int, style);
    QFETCH(bool, unlocked);
    QFETCH(QString, panel2);
    QFETCH(bool, ended);

    LocalHttpServer server;
    server.server().Get("/version/main.txt", [&](const httplib::Request &, httplib::Response &res) {
        res.status = status;
        res.set_content(body.toStdString(), "text/plain");
    });
    // With status 0 no server is started and the host points at an unused loopback port, so the
    // connection itself fails.
    if (status != 0)
        server.start();
    const QString updateHost =
        status != 0 ? server.host() : u"127.0.0.1:%1"_s.arg(unusedLoopbackPort());

    Form1 form(updateServerAt(updateHost, QString::fromLatin1(kForumUrl)));
    form.prompts().setScripted(true);
    // An answer is queued only when a message box is expected.
    if (!message.isEmpty())
        form.prompts().queueMessageAnswer(QMessageBox::Ok);
    QList<int> exits;
    form.updateCheck().setExitFunction([&](int code) { exits.append(code); });

    // gx() is called directly, without Form_Load, so only the check is exercised.
    form.updateCheck().gx();

    const auto &asked = form.prompts().asked();
    if (message.isEmpty()) {
        QVERIFY(asked.empty());
    } else {
        QCOMPARE(asked.size(), size_t(1));
        QCOMPARE(asked[0].text, message);
        QCOMPARE(asked[0].title, u"Korvane系列软件"_s);
        QCOMPARE(asked[0].style, style);
    }
    QVERIFY(allEnabled(form, unlocked));
    QVERIFY(form.Command1(4)->isEnabled());
    QCOMPARE(form.s1()->panelText(2), panel2);
    // An ended check calls the exit function exactly once, with code 0. QTRY waits for the opener
    // to record the forum address.
    if (ended) {
        QCOMPARE(exits, QList<int>{0});
        QTRY_COMPARE(m_browser.opened(), QString::fromLatin1(kForumUrl) + u'\n');
    } else {
        QVERIFY(exits.isEmpty());
        QCOMPARE(m_browser.opened(), QString());
    }
}

// After a current-version answer the buttons are enabled one by one in this fixed order.
void TestUpdateCheck::currentVersionUnlocksButtonsInOrder()
{
    LocalHttpServer server;
    serveText(server, "/version/main.txt", "duda:V1.1|");
    server.start();
    Form1 form(updateServerAt(server.host()));
    form.prompts().setScripted(true);
    EnableRecorder recorder;
    for (QWidget *button : workingButtons(form))
        button->installEventFilter(&recorder);
    form.updateCheck().gx();

    QCOMPARE(recorder.order,
             (QStringList{u"Command1_0"_s, u"Command1_2"_s, u"Command1_3"_s, u"Command2"_s}));
}

void TestUpdateCheck::forumButtonOpensBrowserAndKeepsRunning()
{
    Form1 form(forumAt(QString::fromLatin1(kForumUrl)));
    form.prompts().setScripted(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(form.Command1(4), Qt::LeftButton);
    QTRY_COMPARE(m_browser.opened(), QString::fromLatin1(kForumUrl) + u'\n');
    QVERIFY(form.prompts().asked().empty());
    QVERIFY(form.isVisible());
}

// With no opener the click shows one exclamation box titled Korvane软件 that gives the address, and
// the window stays open.
void TestUpdateCheck::forumButtonWithoutBrowserSaysSo()
{
    QVERIFY(m_browser.uninstall());
    Form1 form(forumAt(QString::fromLatin1(kForumUrl)));
    form.prompts().setScripted(true);
    form.prompts().queueMessageAnswer(QMessageBox::Ok);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(form.Command1(4), Qt::LeftButton);

    const auto &asked = form.prompts().asked();
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked[0].title, u"Korvane软件"_s);
    QCOMPARE(asked[0].style, int(Prompts::Exclamation));
    QCOMPARE(asked[0].text,
             u"无法启动浏览器打开官方论坛，请手动访问：\r\n"_s + QString::fromLatin1(kForumUrl));
    QVERIFY(form.isVisible());
    QCOMPARE(m_browser.opened(), QString());
}

// An empty update server asks nothing, unlocks the buttons in the same order as a current version,
// sets its own message and never exits or opens the forum.
void TestUpdateCheck::noUpdateServerAsksNobody()
{
    Form1 form(AddressSet{u"lookup.test"_s, {}, QString::fromLatin1(kForumUrl)});
    form.prompts().setScripted(true);
    QList<int> exits;
    form.updateCheck().setExitFunction([&](int code) { exits.append(code); });
    EnableRecorder recorder;
    for (QWidget *button : workingButtons(form))
        button->installEventFilter(&recorder);

    form.updateCheck().gx();

    QVERIFY(form.prompts().asked().empty());
    QVERIFY(allEnabled(form, true));
    QCOMPARE(recorder.order,
             (QStringList{u"Command1_0"_s, u"Command1_2"_s, u"Command1_3"_s, u"Command2"_s}));
    QCOMPARE(form.s1()->panelText(2), u"未设置更新服务器，不检测更新.."_s);
    QVERIFY(exits.isEmpty());
    QCOMPARE(m_browser.opened(), QString());
}

void TestUpdateCheck::forumNotShown_data()
{
    QTest::addColumn<QString>("forumUrl");
    QTest::addColumn<int>("opener"); // -1: none on the path; else the exit status of the one there
    QTest::addColumn<QString>("panel2");
    QTest::addColumn<bool>("messageBox");
    QTest::addColumn<QString>("opened"); // what the opener was asked to open

    const QString forum = QString::fromLatin1(kForumUrl);
    // No forum address gives only a status text. No opener shows a box. A failing opener (exit 4)
    // was still asked and gives a different text. An opener that cannot start has the same text as
    // a missing one, but no box.
    QTest::newRow("no forum address")
        << QString() << 0
        << u"未设置官方论坛的地址，可用选项 --forum-url、环境变量 BEIAN_FORUM_URL 或构建时的 "
           u"-DBEIAN_DEFAULT_FORUM_URL 指定.."_s
        << false << QString();
    QTest::newRow("no opener") << forum << -1
                               << u"无法启动浏览器打开官方论坛，请手动访问 "_s + forum + u" .."_s
                               << true << QString();
    QTest::newRow("opener fails") << forum << 4
                                  << u"浏览器未能打开官方论坛，请手动访问 "_s + forum + u" .."_s
                                  << false << forum + u'\n';
    QTest::newRow("opener cannot be run")
        << forum << -2 << u"无法启动浏览器打开官方论坛，请手动访问 "_s + forum + u" .."_s << false
        << QString();
}

void TestUpdateCheck::forumNotShown()
{
    QFETCH(QString, forumUrl);
    QFETCH(int, opener);
    QFETCH(QString, panel2);
    QFETCH(bool, messageBox);
    QFETCH(QString, opened);

    if (opener == -1) {
        QVERIFY(m_browser.uninstall());
    } else if (opener == -2) {
        // There, but not a program that can run.
        QVERIFY(m_browser.install());
        // The file is made executable and rewritten with an interpreter line pointing to a path
        // that does not exist, so starting it fails.
        QVERIFY(QFile::setPermissions(m_browser.path() + u"/xdg-open"_s,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile script(m_browser.path() + u"/xdg-open"_s);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/no/such/interpreter\n");
        script.close();
    } else {
        QVERIFY(m_browser.install(opener));
    }
    Form1 form(forumAt(forumUrl));
    form.prompts().setScripted(true);
    if (messageBox)
        form.prompts().queueMessageAnswer(QMessageBox::Ok);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QTest::mouseClick(form.Command1(4), Qt::LeftButton);

    // QTRY because the status text may be set only after the opener has finished.
    QTRY_COMPARE(form.s1()->panelText(2), panel2);
    QCOMPARE(form.prompts().asked().size(), size_t(messageBox ? 1 : 0));
    QCOMPARE(m_browser.opened(), opened);
    QVERIFY(form.isVisible());
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
