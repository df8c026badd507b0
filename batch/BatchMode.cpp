#include "batch/BatchMode.h"

#include "batch/BatchRows.h"
#include "batch/BatchTexts.h"
#include "batch/EarlierRecords.h"
#include "batch/ProgressLine.h"
#include "batch/ResultOutput.h"
#include "batch/RunWriter.h"
#include "domains/DomainListModel.h"
#include "domains/ImportReader.h"
#include "lookup/BatchRun.h"
#include "lookup/PageFetcher.h"
#include "platform/FileAccess.h"
#include "platform/FileTexts.h"
#include "platform/SignalWatch.h"
#include "platform/StandardStreams.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <new>

using namespace Qt::StringLiterals;
using StandardStreams::printError;

namespace {

// How often the output's data is made to reach the disk: a cut loses at most this much.
constexpr int kSyncIntervalMs = 1000;

TextEncoding inputEncodingOf(const BatchOptions &options)
{
    switch (options.inputEncoding) {
    case BatchOptions::Encoding::Gbk:
        return TextEncoding::Gbk;
    case BatchOptions::Encoding::Utf8:
        return TextEncoding::Utf8;
    case BatchOptions::Encoding::Default:
        break;
    }
    return TextEncoding::Auto;
}

// Standard input, read whole under the memory budget of an import.
ImportFile readStandardInput(TextEncoding encoding)
{
    ImportFile failed;
    const auto sayWhy = [](QStringView reason) {
        return BatchTexts::cannotRead(BatchTexts::standardInput, reason.toString());
    };
    const qint64 budget = importMemoryBudget();
    const qint64 most = budget < 0 ? -1 : budget / kImportBytesPerFileByte;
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
                failed.error = sayWhy(FileAccess::reasonForError(errno, false));
                return failed;
            }
            if (most >= 0 && bytes.size() + got > most) {
                failed.error = sayWhy(FileTexts::kTooLargeForMemory);
                return failed;
            }
            bytes.append(buffer, qsizetype(got));
        }
        return decodeImportFile(std::move(bytes), encoding);
    } catch (const std::bad_alloc &) {
        failed.error = sayWhy(FileTexts::kTooLargeForMemory);
        return failed;
    }
}

} // namespace

QString readBatchInput(const BatchOptions &options, BatchRows &rows)
{
    const TextEncoding encoding = inputEncodingOf(options);
    const ImportFile file = options.input == u"-" ? readStandardInput(encoding)
                                                  : readImportFile(options.input, encoding);
    if (!file.ok())
        return file.error;
    const QString input =
        options.input == u"-" ? BatchTexts::standardInput.toString() : options.input;
    try {
        if (!rows.read(file.lines))
            return BatchTexts::cannotRead(input, FileTexts::kTooManyLines.toString());
    } catch (const std::bad_alloc &) {
        return BatchTexts::cannotRead(input, FileTexts::kTooLargeForMemory.toString());
    }
    return {};
}

int runBatchMode(const BatchOptions &options, const QString &lookupHost)
{
#ifdef Q_OS_UNIX
    // A closed pipe or a file grown to its limit is a write error to report, not a reason to
    // die unheard.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (lookupHost.isEmpty()) {
        printError(BatchTexts::noLookupHost());
        return 2;
    }

    BatchRows rows;
    if (const QString error = readBatchInput(options, rows); !error.isEmpty()) {
        printError(error);
        return 1;
    }

    const bool gbk = options.outputInCodePage();
    EarlierRecords earlier;
    if (options.resume) {
        if (const QString error = earlier.read(options.output, options.format, gbk, rows);
            !error.isEmpty()) {
            printError(error);
            return 2;
        }
    }
    ResultOutput output;
    const ResultOutput::Refusal refusal = options.output.isEmpty()
                                              ? output.openStandardOutput()
                                              : output.openFile(options.output, options.input);
    if (!refusal.message.isEmpty()) {
        printError(refusal.message);
        return static_cast<int>(refusal.exitStatus);
    }
    if (options.resume && !output.cutTo(earlier.wholeLength())) {
        printError(output.error());
        return 1;
    }

    // The distinct domains still to ask: all of them, or, when continuing, those with a row
    // that the earlier run did not answer.
    const DomainListModel &all = rows.asked();
    std::vector<int> askedRowOf(size_t(all.count()) + 1, 0);
    std::vector<bool> needed(size_t(all.count()) + 1, !options.resume);
    if (options.resume) {
        for (int row = 1; row <= rows.count(); ++row) {
            if (rows.askedPosition(row) > 0 && !earlier.answered(row))
                needed[size_t(rows.askedPosition(row))] = true;
        }
    }
    DomainListModel todo;
    {
        QStringList domains;
        for (int position = 1; position <= all.count(); ++position) {
            if (!needed[size_t(position)])
                continue;
            domains.append(all.cell(position, Column::ym));
            askedRowOf[size_t(position)] = int(domains.size());
        }
        todo.appendRows(domains);
    }

    RunWriter writer(options, rows, todo, std::move(askedRowOf),
                     options.resume ? &earlier : nullptr, output);
    PageFetcher fetcher;
    fetcher.setIdleTimeout(options.timeoutSeconds * 1000);
    BatchRun run(todo, fetcher, lookupHost);
    run.setSettings({.jobs = options.jobs,
                     .delayMs = options.delayMs,
                     .retries = options.retries,
                     .retryPauseMs = 500,
                     // No window waits for its turn between rows; a signal is heard while the
                     // fetches wait.
                     .yieldBetweenRows = false,
                     // A site that refuses or is busy has not answered: the row is asked again,
                     // and the run slows down when the site asks it to.
                     .refusalsAreNoPage = true});
    ProgressLine progress(run, todo.count(), options.quiet);

    QEventLoop loop;
    QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
    // A failed output starts no new row; a reader that went away ends the run at once.
    const auto outputFailed = [&] {
        if (output.readerGone())
            run.cancel();
        else
            run.requestStop();
    };
    QObject::connect(&run, &BatchRun::rowFinished, &loop,
                     [&](int position, const Verdict &verdict, int attempts) {
                         if (!writer.rowEnded(position, RowVerdict::of(verdict), attempts,
                                              QDateTime::currentMSecsSinceEpoch()))
                             outputFailed();
                     });
    QTimer syncTimer;
    syncTimer.setInterval(kSyncIntervalMs);
    QObject::connect(&syncTimer, &QTimer::timeout, &loop, [&] {
        if (!output.sync())
            outputFailed();
    });
    syncTimer.start();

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

    bool written = writer.begin();
    if (written && todo.count() > 0) {
        run.start(1, todo.count());
        loop.exec();
        run.cancel();
    }
    syncTimer.stop();
    written = written && !output.failed() && writer.finish();
    written = output.close() && written;

    progress.finish(BatchTexts::summary(writer, rows, progress.seconds()));
    if (!written) {
        printError(output.error());
        return 1;
    }
    if (options.resume) {
        if (const QString error =
                EarlierRecords::rewriteInOrder(output.path(), options.format, gbk, rows.count());
            !error.isEmpty()) {
            printError(error);
            return 1;
        }
    }
    using Kind = RowVerdict::Kind;
    const int answered = writer.count(Kind::Registered) + writer.count(Kind::Unregistered) +
                         writer.count(Kind::Deleted);
    return answered == rows.count() ? 0 : 3;
}
