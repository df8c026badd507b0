#include "LocalHttpServer.h"
#include "domains/DomainListModel.h"
#include "platform/SkinFile.h"
#include "platform/VersionText.h"
#include "window/Form1.h"

#include "FormHelpers.h"
#include "window/ListView.h"
#include "window/Skin.h"
#include "window/StatusBar.h"
#include "window/UpdateCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// What the window looked like at the moment it first became visible.
struct FirstShow
{
    bool seen = false;
    bool iconCleared = false;
    QString styleSheet;
    bool columnsFixed = false;
    bool editingOff = false;
    QString panel3;
    int versionRequests = -1;
};

class ShowWatcher : public QObject
{
public:
    ShowWatcher(Form1 &form, const Gate &gate, FirstShow &seen)
        : m_form(form), m_gate(gate), m_seen(seen)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Show || m_seen.seen)
            return false;
        m_seen.seen = true;
        m_seen.iconCleared = m_form.windowIcon().isNull();
        m_seen.styleSheet = qApp->styleSheet();
        const QHeaderView *header = m_form.ListView1()->header();
        m_seen.columnsFixed = header->count() == 4;
        for (int i = 0; i < header->count(); ++i)
            m_seen.columnsFixed &= header->sectionResizeMode(i) == QHeaderView::Fixed;
        m_seen.editingOff = m_form.ListView1()->editTriggers() == QAbstractItemView::NoEditTriggers;
        m_seen.panel3 = m_form.s1()->panelText(3);
        m_seen.versionRequests = m_gate.arrivals();
        return false;
    }

private:
    Form1 &m_form;
    const Gate &m_gate;
    FirstShow &m_seen;
};

QString programSkin()
{
    return QStringLiteral(BEIAN_PROGRAM_DIR) + u"/skinh.she"_s;
}

// Where an installed program keeps its skin, seen from the folder of this test program.
QString installedSkinDir()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                           QStringLiteral(BEIAN_SKIN_DIR_FROM_PROGRAM));
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(data) == data.size() && file.flush();
}

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void versionText_data();
    void versionText();
    void versionTextOfThisBuild();
    void skinAppliesStyleSheet();
    void missingOrUnreadableSkinAppliesNothing_data();
    void missingOrUnreadableSkinAppliesNothing();
    void shippedSkinKeepsLayout();
    void shippedSkinStylesTheList();
    void skinFileIsFound_data();
    void skinFileIsFound();
    void formLoadAppliesInstalledSkin();
    void formLoadRunsInOrder();
    void formLoadWithoutUpdateServer();
    void closingDuringUpdateCheckEndsProgram();
};

void TestStartUp::cleanup()
{
    qApp->setStyleSheet(QString());
    QFile::remove(QCoreApplication::applicationDirPath() + u"/skinh.she"_s);
    QDir(installedSkinDir()).removeRecursively();
}

void TestStartUp::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.1.0") << 1 << 1 << 0 << u"V1.1.0"_s;
    QTest::newRow("2.10.3 keeps two digits") << 2 << 10 << 3 << u"V2.10.3"_s;
    // Single digits, which a padded number would show as 01, 02, ...
    QTest::newRow("no leading zeros") << 1 << 2 << 3 << u"V1.2.3"_s;
    QTest::newRow("zero parts") << 0 << 0 << 7 << u"V0.0.7"_s;
}

void TestStartUp::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, text);
    QCOMPARE(::versionText(major, minor, revision), text);
    // --version shows the same number without the "V".
    QCOMPARE(u'V' + versionNumber(major, minor, revision), text);
}

void TestStartUp::versionTextOfThisBuild()
{
    // The project version is 1.1.0; the update check compares with "V1.1" on its own.
    QCOMPARE(GetVersionText(), u"V1.1.0"_s);
}

void TestStartUp::skinAppliesStyleSheet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"skinh.she"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(u"QPushButton { color: #123456; } /* 皮肤 */"_s.toUtf8());
    file.close();

    QCOMPARE(SkinH_AttachEx(path, QString()), 0);
    QCOMPARE(qApp->styleSheet(), u"QPushButton { color: #123456; } /* 皮肤 */"_s);
}

void TestStartUp::missingOrUnreadableSkinAppliesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << u"skinh.she"_s;
    QTest::newRow("a directory") << u"folder"_s;
}

void TestStartUp::missingOrUnreadableSkinAppliesNothing()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    qApp->setStyleSheet(u"QLabel { color: red; }"_s);

    QVERIFY(SkinH_AttachEx(dir.filePath(name), QString()) != 0);
    QCOMPARE(qApp->styleSheet(), u"QLabel { color: red; }"_s);
}

void TestStartUp::shippedSkinKeepsLayout()
{
    // The skin that ships next to the program parses and leaves every caption room to show.
    QTest::failOnWarning(QRegularExpression(u"(?i)style ?sheet"_s));
    QCOMPARE(SkinH_AttachEx(programSkin(), QString()), 0);
    QVERIFY(!qApp->styleSheet().isEmpty());

    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.centralWidget()->size(), QSize(851, 597));
    for (QPushButton *button : {form.Command1(0), form.Command1(2), form.Command1(3),
                                form.Command1(4), form.Command2()}) {
        QCOMPARE(button->size(), QSize(81, 41));
        QVERIFY2(button->sizeHint().width() <= 81 && button->sizeHint().height() <= 41,
                 qPrintable(button->text()));
    }
    QCOMPARE(form.s1()->geometry(), QRect(0, 561, 851, 36));
    for (int i = 1; i <= 4; ++i) {
        const QLabel *panel = form.s1()->panel(i);
        QVERIFY2(panel->sizeHint().height() <= panel->height(), qPrintable(panel->text()));
    }
    QCOMPARE(form.ListView1()->geometry(), QRect(8, 8, 833, 481));
}

void TestStartUp::shippedSkinStylesTheList()
{
    QCOMPARE(SkinH_AttachEx(programSkin(), QString()), 0);
    Form1 form;
    form.model()->appendRows({u"a.example"_s, u"b.example"_s});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ListView *list = form.ListView1();
    list->selectRow(1);

    // The skin's own colours reach the list that is there, and a selected row shows them.
    QCOMPARE(list->palette().color(QPalette::Base), QColor(0xffffff));
    QCOMPARE(list->palette().color(QPalette::Highlight), QColor(0x2f6db5));
    QCOMPARE(list->palette().color(QPalette::HighlightedText), QColor(0xffffff));
    const QImage shown = list->viewport()->grab().toImage();
    const QRect selected = list->visualRect(form.model()->index(1, 0));
    // The skin's blue in the active window, its pale blue where the window is not active.
    const QColor row = shown.pixelColor(selected.left() + 1, selected.center().y());
    QVERIFY2(row == QColor(0x2f6db5) || row == QColor(0xdce7f5), qPrintable(row.name()));
}

void TestStartUp::skinFileIsFound_data()
{
    QTest::addColumn<bool>("besideProgram");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("applied");
    QTest::newRow("beside the program, as in the build tree") << true << false << u"beside"_s;
    QTest::newRow("in the installed prefix") << false << true << u"installed"_s;
    QTest::newRow("both: the one beside the program wins") << true << true << u"beside"_s;
    QTest::newRow("neither: no skin") << false << false << QString();
}

void TestStartUp::skinFileIsFound()
{
    QFETCH(bool, besideProgram);
    QFETCH(bool, installed);
    QFETCH(QString, applied);

    // A prefix of its own: <prefix>/bin holds the program, the skin's folder lies beside it.
    QTemporaryDir prefix;
    const QString programDir = prefix.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(programDir));
    const QString besidePath = programDir + u"/skinh.she"_s;
    const QString installedPath =
        programDir + u'/' + QStringLiteral(BEIAN_SKIN_DIR_FROM_PROGRAM) + u"/skinh.she"_s;
    if (besideProgram)
        QVERIFY(writeFile(besidePath, "QLabel { color: #010203; } /* beside */"));
    if (installed)
        QVERIFY(writeFile(installedPath, "QLabel { color: #040506; } /* installed */"));
    QVERIFY(QFileInfo::exists(prefix.filePath(u"share/beian-batch/skinh.she"_s)) == installed);

    const QString found = findSkinFile(programDir);
    qApp->setStyleSheet(u"QLabel { color: red; }"_s);
    const int result = SkinH_AttachEx(found, QString());

    if (applied.isEmpty()) {
        // The path beside the program, as start-up always looked; it is missing.
        QCOMPARE(found, besidePath);
        QVERIFY(result != 0);
        QCOMPARE(qApp->styleSheet(), u"QLabel { color: red; }"_s);
    } else {
        QCOMPARE(
            QFileInfo(found).canonicalFilePath(),
            QFileInfo(applied == u"beside"_s ? besidePath : installedPath).canonicalFilePath());
        QCOMPARE(result, 0);
        QVERIFY2(qApp->styleSheet().contains(applied), qPrintable(qApp->styleSheet()));
    }
}

void TestStartUp::formLoadAppliesInstalledSkin()
{
    // No skin beside this program; one where an installed program keeps it.
    QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + u"/skinh.she"_s));
    QVERIFY(writeFile(installedSkinDir() + u"/skinh.she"_s, "QPushButton { color: #654321; }"));

    LocalHttpServer server;
    serveText(server, "/version/main.txt", "duda:V1.1|");
    server.start();

    Form1 form(updateServerAt(server.host()));
    form.prompts().setScripted(true);
    form.Form_Load();
    QVERIFY(form.isVisible());
    QCOMPARE(qApp->styleSheet(), u"QPushButton { color: #654321; }"_s);
}

void TestStartUp::formLoadRunsInOrder()
{
    LocalHttpServer server;
    const auto gate = server.addGate();
    serveText(server, "/version/main.txt", "duda:V1.1|", gate);
    server.start();

    // A skin next to the program, as start-up looks for it.
    QFile skin(QCoreApplication::applicationDirPath() + u"/skinh.she"_s);
    QVERIFY(skin.open(QIODevice::WriteOnly));
    skin.write("QPushButton { color: #123456; }");
    skin.close();

    Form1 form(updateServerAt(server.host()));
    form.prompts().setScripted(true);
    form.setWindowIcon(QIcon(QPixmap(16, 16)));
    QVERIFY(!form.windowIcon().isNull());
    FirstShow seen;
    ShowWatcher watcher(form, *gate, seen);
    form.installEventFilter(&watcher);

    // The check runs with the window on screen: the version file is held until then.
    bool visibleDuringCheck = false;
    whenArrived(gate, this, [&] {
        visibleDuringCheck = form.isVisible();
        gate->open();
    });
    form.Form_Load();

    QVERIFY(seen.seen);
    QVERIFY(seen.iconCleared);
    QCOMPARE(seen.styleSheet, u"QPushButton { color: #123456; }"_s);
    QVERIFY(seen.columnsFixed);
    QVERIFY(seen.editingOff);
    QCOMPARE(seen.panel3, u"V1.1.0"_s);
    QCOMPARE(seen.versionRequests, 0);
    QVERIFY(visibleDuringCheck);

    // The check ran to its end: this is the current version.
    QCOMPARE(form.s1()->panelText(2), u"欢迎使用Korvane系列软件"_s);
    QVERIFY(form.Command2()->isEnabled());
    QCOMPARE(form.s1()->panelText(3), u"V1.1.0"_s);

    // Centred on the screen.
    const QPoint centre = form.frameGeometry().center();
    const QPoint screenCentre = form.screen()->availableGeometry().center();
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
             qPrintable(u"window centre %1,%2, screen centre %3,%4"_s.arg(centre.x())
                            .arg(centre.y())
                            .arg(screenCentre.x())
                            .arg(screenCentre.y())));
}

void TestStartUp::formLoadWithoutUpdateServer()
{
    // A build from source, started with nothing set: the window opens usable and says why it
    // did not check for updates, with no box to close first.
    Form1 form(AddressSet{});
    form.prompts().setScripted(true);
    QList<int> exits;
    form.updateCheck().setExitFunction([&](int code) { exits.append(code); });

    form.Form_Load();

    QVERIFY(form.isVisible());
    QVERIFY(form.prompts().asked().empty());
    QVERIFY(exits.isEmpty());
    for (QWidget *button :
         {form.Command1(0), form.Command1(2), form.Command1(3), form.Command2(), form.Command1(4)})
        QVERIFY(button->isEnabled());
    QCOMPARE(form.s1()->panelText(2), u"未设置更新服务器，不检测更新.."_s);
    QCOMPARE(form.s1()->panelText(3), u"V1.1.0"_s);
}

void TestStartUp::closingDuringUpdateCheckEndsProgram()
{
    // As main does: load the window, then run the main event loop. The user closes the window
    // while the version file is still on its way.
    LocalHttpServer server;
    const auto gate = server.addGate();
    serveText(server, "/version/main.txt", "duda:V1.2|", gate);
    server.start();

    Form1 form(updateServerAt(server.host()));
    form.prompts().setScripted(true);
    QList<int> exits;
    form.updateCheck().setExitFunction([&](int code) { exits.append(code); });
    whenArrived(gate, this, [&] { form.close(); });

    form.Form_Load();

    QVERIFY(form.isClosing());
    QVERIFY(!form.isVisible());
    QVERIFY(form.prompts().asked().empty());
    QVERIFY(exits.isEmpty());
    for (QWidget *button : {form.Command1(0), form.Command1(2), form.Command1(3), form.Command2()})
        QVERIFY(!button->isEnabled());
    QCOMPARE(form.s1()->panelText(2), u"正在检测是否有最新版本.."_s);

    // The main event loop must end by itself: the guard only keeps a failing test from hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(30000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
