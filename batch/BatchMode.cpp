#include "batch/BatchMode.h"

#include "batch/BatchTexts.h"
#include "batch/OutputChecks.h"
#include "batch/ProgressLine.h"
#include "batch/SignalWatch.h"
#include "batch/StandardStreams.h"
#include "domains/DomainListModel.h"
#include "domains/ExportWriter.h"
#include "domains/ImportIntoList.h"
#include "domains/ImportReader.h"
#include "domains/ResultFormats.h"
#include "lookup/BatchRun.h"
#include "lookup/LookupTexts.h"
#include "lookup/PageFetcher.h"
#include "platform/AnsiText.h"
#include "platform/FileTexts.h"

#include <QEventLoop>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <new>

using namespace Qt::StringLiterals;
using StandardStreams::printError;

namespace {

// Rows per part of the output: the output of a million rows is never held whole.
constexpr int kRowsPerPart = 8192;

bool fileIsEmpty(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || info.size() == 0;
}

} // namespace

QString readBatchInput(const BatchOptions &options, DomainListModel &list)
{
    if (options.input != u"-")
        return importInto(list, options.input);

    const auto sayWhy = [](QStringView reason) {
        return BatchTexts::cannotRead(BatchTexts::standardInput, reason.toString());
    };
    try {
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const long long got =
                StandardStreams::readBytes(StandardStreams::kIn, buffer, sizeof buffer);
            if (got == 0)
                break;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return sayWhy(AnsiText::reasonForError(errno, false));
            }
            bytes.append(buffer, qsizetype(got));
        }
        return appendImport(list, decodeImportFile(std::move(bytes)), sayWhy);
    } catch (const std::bad_alloc &) {
        return sayWhy(FileTexts::kTooLargeForMemory);
    }
}

QString writeBatchOutput(const BatchOptions &options, const DomainListModel &list)
{
    const bool toFile = !options.output.isEmpty();
    const int rows = list.count();
    using Format = BatchOptions::Format;
    const bool gbk = options.encoding == BatchOptions::Encoding::Gbk ||
                     (options.encoding == BatchOptions::Encoding::Default && toFile);
    // What the window's export would do: an unfinished last line of the file is ended first.
    const bool startOnNewLine =
        options.format == Format::Block && toFile && endsInsideLine(options.output);
    const bool csvHeader =
        options.format == Format::Csv && (!toFile || fileIsEmpty(options.output));

    const auto produce = [&](const ExportSink &write) {
        if (options.format == Format::Block)
            return writeExportBlock(list, startOnNewLine, gbk, write);
        if (csvHeader && !write(ResultFormats::csvHeader()))
            return false;
        // A row never asked reads as one still waiting.
        static const QByteArray unasked = LookupTexts::querying.toUtf8();
        for (int first = 1; first <= rows; first += kRowsPerPart) {
            const int last = std::min(rows, first + kRowsPerPart - 1);
            const QByteArray part = options.format == Format::Csv
                                        ? ResultFormats::csvRows(list, first, last, unasked)
                                        : ResultFormats::jsonlRows(list, first, last, unasked);
            if (!write(part))
                return false;
        }
        return true;
    };

    if (toFile)
        return appendInOnePiece(options.output, produce);

    int error = 0;
    const bool written = produce([&](QByteArrayView bytes) {
        while (!bytes.isEmpty()) {
            const long long put = StandardStreams::writeBytes(StandardStreams::kOut, bytes.data(),
                                                              size_t(bytes.size()));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                error = errno;
                return false;
            }
            bytes = bytes.sliced(qsizetype(put));
        }
        return true;
    });
    if (!written)
        return BatchTexts::cannotWrite(BatchTexts::standardOutput,
                                       AnsiText::reasonForError(error, true));
    return {};
}

int runBatchMode(const BatchOptions &options, const QString &lookupHost)
{
#ifdef Q_OS_UNIX
    // A closed pipe on the output is a write error to report, not a reason to die unheard.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    DomainListModel list;
    if (const QString error = readBatchInput(options, list); !error.isEmpty()) {
        printError(error);
        return 1;
    }
    if (!options.output.isEmpty()) {
        if (const QString error = checkOutput(options.output); !error.isEmpty()) {
            printError(error);
            return 1;
        }
    }

    const int rows = list.count();
    PageFetcher fetcher;
    fetcher.setIdleTimeout(options.timeoutSeconds * 1000);
    BatchRun run(list, fetcher, lookupHost);
    run.setSettings({.jobs = options.jobs,
                     .delayMs = options.delayMs,
                     .retries = options.retries,
                     .retryPauseMs = 500,
                     // No window waits for its turn between rows; a signal is heard while the
                     // fetches wait.
                     .yieldBetweenRows = false});
    ProgressLine progress(run, rows, options.quiet);

    QEventLoop loop;
    QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
    SignalWatch signalWatch;
    int signalsSeen = 0;
    signalWatch.onSignal(&loop, [&](int) {
        ++signalsSeen;
        if (signalsSeen == 1 && run.state() == BatchRun::State::Running) {
            progress.note(BatchTexts::stopping);
            run.requestStop();
        } else if (signalsSeen > 1 && run.state() != BatchRun::State::Idle) {
            progress.note(BatchTexts::cancelling);
            run.cancel();
        }
    });
    if (rows > 0) {
        run.start(1, rows);
        loop.exec();
        run.cancel();
    }

    progress.finish(BatchTexts::summary(run, rows, progress.seconds()));

    if (const QString error = writeBatchOutput(options, list); !error.isEmpty()) {
        printError(error);
        return 1;
    }
    const bool everyPage = run.rowsDone() == rows && run.rowsWithoutPage() == 0;
    return everyPage ? 0 : 3;
}
