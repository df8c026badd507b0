// When the window's program gives up before trying to open a window.
#include "window/DisplayGuard.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Table-driven check of DisplayGuard::nothingNamesADisplay. Each row gives at most one environment
// variable, an argument list and the expected answer.
class TestDisplayGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingNamesADisplay_data();
    void nothingNamesADisplay();
};

void TestDisplayGuard::nothingNamesADisplay_data()
{
    QTest::addColumn<QString>("variable"); // set to a value; empty: none
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("nothing");

    const QString program = u"beian-batch"_s;
    // Only the variable's name matters. Every named variable is given the value ":0", so an empty
    // name means an environment with no variables at all.
    QTest::newRow("nothing") << QString() << QStringList{program} << true;
    QTest::newRow("DISPLAY") << u"DISPLAY"_s << QStringList{program} << false;
    QTest::newRow("WAYLAND_DISPLAY") << u"WAYLAND_DISPLAY"_s << QStringList{program} << false;
    QTest::newRow("QT_QPA_PLATFORM") << u"QT_QPA_PLATFORM"_s << QStringList{program} << false;
    QTest::newRow("unrelated variable") << u"HOME"_s << QStringList{program} << true;
    QTest::newRow("-platform offscreen")
        << QString() << QStringList{program, u"-platform"_s, u"offscreen"_s} << false;
    QTest::newRow("--platform=vnc")
        << QString() << QStringList{program, u"--platform=vnc"_s} << false;
    QTest::newRow("-display :1") << QString() << QStringList{program, u"-display"_s, u":1"_s}
                                 << false;
    // Option names seen only as values of other options do not count. The first element is the
    // program name and is never read as an option, as the last row shows.
    QTest::newRow("other options")
        << QString() << QStringList{program, u"--lookup-host"_s, u"platform"_s} << true;
    QTest::newRow("the program's own name is no option")
        << QString() << QStringList{u"-platform"_s} << true;
}

void TestDisplayGuard::nothingNamesADisplay()
{
    QFETCH(QString, variable);
    QFETCH(QStringList, arguments);
    QFETCH(bool, nothing);

    // A default QProcessEnvironment starts empty, so the test process's own display settings
    // cannot leak into any row.
    QProcessEnvironment environment;
    if (!variable.isEmpty())
        environment.insert(variable, u":0"_s);
    QCOMPARE(DisplayGuard::nothingNamesADisplay(environment, arguments), nothing);
}

QTEST_GUILESS_MAIN(TestDisplayGuard)
#include "tst_displayguard.moc"
