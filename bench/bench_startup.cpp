// Start-up of the real program until its window is on the screen, watched from outside:
//   bench_startup PROGRAM   (under an X server, e.g. xvfb-run)
// A local update server answers the version check with this version. The time runs from the
// start of the process until the X server maps its top-level window.
#include "BenchSupport.h"

#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QProcess>

#include <X11/Xlib.h>

#include <cstdio>

#include <poll.h>

using namespace Qt::StringLiterals;
using namespace Bench;

namespace {

// Waits for the first top-level window to be mapped; false after timeoutMs without one.
bool waitForMappedWindow(Display *display, double timeoutMs)
{
    const double deadline = nowMs() + timeoutMs;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                return true;
        }
        const double left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left) + 1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString program = app.arguments().value(1);
    Display *display = XOpenDisplay(nullptr);
    if (program.isEmpty() || !display) {
        std::fprintf(stderr, "usage: bench_startup PROGRAM, with DISPLAY set\n");
        return 2;
    }
    // Top-level windows are children of the root window; without a window manager the
    // program maps its own.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    LocalHttpServer updates;
    serveText(updates, "/version/main.txt", "duda:V1.1|");
    updates.start();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"BEIAN_UPDATE_HOST"_s, updates.host());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);

    const double start = nowMs();
    process.start(program, {});
    const bool shown = waitForMappedWindow(display, 10000);
    const double elapsed = nowMs() - start;

    process.kill();
    process.waitForFinished(5000);
    XCloseDisplay(display);
    if (!shown) {
        std::fprintf(stderr, "the window did not appear\n");
        return 1;
    }
    report("startup_ms", elapsed);
    return 0;
}
