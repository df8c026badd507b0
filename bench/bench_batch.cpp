// The batch run through the real window (Form1::Command2_Click under the offscreen platform),
// against a lookup site that runs as a separate process (bench_site):
//   bench_batch run     a run over 2,000 rows against a site that answers at once, and curl
//                       fetching the same 2,000 addresses in one process over one connection
//   bench_batch wait    a run over 5 rows whose pages each come after 1 s: the process's CPU
//                       time (user and system) as a share of the wall time
//   bench_batch click   runs against a site that answers after 200 ms: clicks on Command2 are
//                       posted from another thread at known times, as the window system would
//                       deliver them, and the delay until the button's handler has run is taken
#include "BenchSupport.h"

#include "FormHelpers.h"
#include "domains/DomainListModel.h"
#include "lookup/LookupTexts.h"
#include "lookup/PageFetcher.h"
#include "lookup/RowLookup.h"
#include "window/Form1.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;
using namespace Bench;

namespace {

// The window as a user has it once the update check has let the buttons go, with rows to look up.
void prepare(Form1 &form, int rows)
{
    unlockCommands(form);
    form.show();
    QStringList domains;
    for (int i = 0; i < rows; ++i)
        domains.append(domainAt(i));
    form.model()->appendRows(domains);
    settle();
}

// Every row was answered with the site's number.
bool allAnswered(const Form1 &form)
{
    for (int position = 1; position <= form.model()->count(); ++position) {
        if (form.model()->cell(position, Column::zt) != LookupTexts::done ||
            form.model()->cell(position, Column::bei) != u"粤ICP备2023000001号-1") {
            std::fprintf(stderr, "row %d was not answered\n", position);
            return false;
        }
    }
    return true;
}

int batchRun()
{
    constexpr int kRows = 2000;
    SiteProcess site(0);
    if (!site.ok())
        return 1;
    Form1 form(AddressSet{site.host(), {}, {}});
    prepare(form, kRows);

    const double start = nowMs();
    form.Command2()->click();
    const double elapsed = nowMs() - start;
    if (!allAnswered(form) || site.connections(form.fetcher()) != 1) {
        std::fprintf(stderr, "the run did not keep one connection\n");
        return 1;
    }

    QStringList addresses;
    for (int position = 1; position <= kRows; ++position)
        addresses.append(
            RowLookup::lookupAddress(site.host(), form.model()->cell(position, Column::ym)));
    const double curl = timeCurl(addresses);
    // Both sides are to be measured over one kept connection each.
    const int connections = site.connections(form.fetcher());
    if (connections != 2) {
        std::fprintf(stderr, "the run and curl used %d connections, not 2\n", connections);
        return 1;
    }
    report("batch_ms", elapsed);
    report("batch_curl_ms", curl);
    return 0;
}

int waitingCpu()
{
    SiteProcess site(1000);
    if (!site.ok())
        return 1;
    Form1 form(AddressSet{site.host(), {}, {}});
    prepare(form, 5);
    // A first run pays once for what a process does on first use (glyphs of the run's texts
    // rasterised, fonts looked up); the figure is about the waits of a run, so the second run
    // is measured.
    form.Command2()->click();
    settle();

    const double cpuStart = cpuSeconds();
    const double start = nowMs();
    form.Command2()->click();
    const double wall = (nowMs() - start) / 1000;
    const double cpu = cpuSeconds() - cpuStart;
    if (!allAnswered(form))
        return 1;
    report("wait_cpu_percent", 100 * cpu / wall);
    return 0;
}

int clickDelay()
{
    constexpr int kClicks = 11;
    constexpr int kPageDelayMs = 200;
    SiteProcess site(kPageDelayMs);
    if (!site.ok())
        return 1;
    Form1 form(AddressSet{site.host(), {}, {}});
    // More rows than the clicks let a run reach: every run is ended by a click.
    prepare(form, 100);
    QPushButton *button = form.Command2();
    const QPointF centre = QRectF(button->rect()).center();
    const QPointF global = button->mapToGlobal(centre);
    const QPointingDevice *mouse = QPointingDevice::primaryPointingDevice();

    // Milliseconds on nowMs()'s clock when the last click was posted; 0 once it was handled.
    std::atomic<double> posted{0};
    QList<double> delays;
    // Connected after the window's own connection, so this runs once Command2_Click has
    // returned: the delay counts the handler too.
    QObject::connect(button, &QPushButton::clicked, &form, [&] {
        const double at = posted.exchange(0);
        if (at > 0)
            delays.append(nowMs() - at);
    });

    for (int click = 0; click < kClicks; ++click) {
        // Spread over the first two waits of the run, so clicks meet the loop both while it
        // waits and while a page arrives.
        const auto after = std::chrono::milliseconds(kPageDelayMs / 2 + (click * 37) % 250);
        std::thread poster([&, after] {
            std::this_thread::sleep_for(after);
            posted = nowMs();
            QCoreApplication::postEvent(
                button, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                        Qt::LeftButton, Qt::NoModifier, mouse));
            QCoreApplication::postEvent(
                button, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                        Qt::NoButton, Qt::NoModifier, mouse));
        });
        // Runs until the posted click stops it and the row being fetched is finished.
        button->click();
        poster.join();
        if (button->text() != LookupTexts::batchIdleCaption || delays.size() != click + 1) {
            std::fprintf(stderr, "click %d did not stop the run\n", click);
            return 1;
        }
    }
    std::sort(delays.begin(), delays.end());
    report("click_delay_ms", delays[delays.size() / 2]);
    report("click_delay_max_ms", delays.last());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString command = app.arguments().value(1);
    if (command == u"run")
        return batchRun();
    if (command == u"wait")
        return waitingCpu();
    if (command == u"click")
        return clickDelay();
    std::fprintf(stderr, "usage: bench_batch run|wait|click\n");
    return 2;
}
