// A page fetch that waits keeps the window painting and answering clicks.
#include "LocalHttpServer.h"
#include "lookup/PageFetcher.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Counts its paint events, to tell whether the window repainted during a wait.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

class TestResponsiveWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowStaysResponsiveDuringSlowPage();
};

void TestResponsiveWindow::windowStaysResponsiveDuringSlowPage()
{
    LocalHttpServer server;
    const auto gate = server.addGate();
    serveText(server, "/slow", "slow page", gate);
    server.start();

    PaintCounter window;
    window.resize(200, 100);
    auto *button = new QPushButton(u"点击"_s, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The server holds the page until the button is clicked, and the button is clicked only
    // after a timer has seen the request arrive and the window has repainted: all of it has to
    // happen inside the wait, or the fetch could not end.
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&] {
        ++clicks;
        gate->open();
    });
    int ticks = 0;
    int paintsAtArrival = -1;
    QTimer timer;
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, [&] {
        ++ticks;
        if (gate->arrivals() == 0 || clicks > 0)
            return;
        if (paintsAtArrival < 0) {
            paintsAtArrival = window.paints;
            window.update();
        } else if (window.paints > paintsAtArrival) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    timer.start();

    PageFetcher fetcher;
    QCOMPARE(fetcher.GetBody(server.url(u"/slow"_s)), u"slow page"_s);
    timer.stop();
    QVERIFY(ticks > 0);
    QVERIFY(window.paints > paintsAtArrival);
    QCOMPARE(clicks, 1);
}

QTEST_MAIN(TestResponsiveWindow)
#include "tst_responsivewindow.moc"
