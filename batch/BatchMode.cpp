#include "batch/BatchMode.h"

#include "batch/AnswerFormat.h"
#include "batch/BatchRows.h"
#include "batch/BatchTexts.h"
#include "batch/EarlierRecords.h"
#include "batch/ProgressLine.h"
#include "batch/ResultOutput.h"
#include "batch/RunPlan.h"
#include "batch/RunWriter.h"
#include "domains/ImportReader.h"
#include "lookup/BatchRun.h"
#include "lookup/PageFetcher.h"
#include "platform/ExitStatus.h"
#include "platform/FileAccess.h"
#include "platform/FileTexts.h"
#include "platform/SignalWatch.h"
#include "platform/StandardStreams.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <memory>
#include <new>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using StandardStreams::printError;

namespace {

// How often the output's data is made to reach the disk: a cut loses at most this much.
constexpr int kSyncIntervalMs = 1000;
// How long the lookups on their way get after SIGTERM or SIGHUP.
constexpr int kStopGraceMs = BatchTexts::kStopGraceSeconds * 1000;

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

// Standard input or a pipe, read whole under the memory budget of an import: what comes
// through it has no size to check beforehand.
ImportFile readStream(int fd, const QString &shown, TextEncoding encoding)
{
    ImportFile failed;
    const auto sayWhy = [&](QStringView reason) {
        return BatchTexts::cannotRead(shown, reason.toString());
    };
    const qint64 budget = importMemoryBudget();
    const qint64 most = budget < 0 ? -1 : budget / kImportBytesPerFileByte;
    try {
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const long long got = StandardStreams::readBytes(fd, buffer, sizeof buffer);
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

ImportFile readStandardInput(TextEncoding encoding)
{
    // A closed standard input was given /dev/null at start; read, it would look like an empty
    // list and the run like a success.
    if (StandardStreams::wasClosedAtStart(StandardStreams::kIn)) {
        ImportFile failed;
        failed.error = BatchTexts::cannotRead(BatchTexts::standardInput,
                                              BatchTexts::standardInputClosed.toString());
        return failed;
    }
    return readStream(StandardStreams::kIn, BatchTexts::standardInput.toString(), encoding);
}

// A pipe named by a path (mkfifo, or a shell's <(command)): read as standard input is. The
// import of the window refuses these, since it must never wait; a batch run was asked to.
ImportFile readPipe(const QString &path, TextEncoding encoding)
{
    const QString shown = BatchTexts::pipeNamed(path);
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        ImportFile failed;
        failed.error = BatchTexts::cannotRead(shown, FileAccess::reasonForError(errno, false));
        return failed;
    }
    ImportFile file = readStream(fd, shown, encoding);
    ::close(fd);
    return file;
}

} // namespace

QString readBatchInput(const BatchOptions &options, BatchRows &rows)
{
    const TextEncoding encoding = inputEncodingOf(options);
    const bool standardInput = options.input == u"-";
    const bool pipe = !standardInput && ResultOutput::namesPipe(options.input);
    const ImportFile file = standardInput ? readStandardInput(encoding)
                            : pipe        ? readPipe(options.input, encoding)
                                          : readImportFile(options.input, encoding);
    if (!file.ok())
        return file.error;
    const QString input = standardInput ? BatchTexts::standardInput.toString()
                          : pipe        ? BatchTexts::pipeNamed(options.input)
                                        : options.input;
    if (file.codePageLineCount > 0)
        printError(BatchTexts::linesInCodePage(input, file.codePageLines, file.codePageLineCount));
    try {
        if (!rows.read(file.lines))
            return BatchTexts::cannotRead(input, FileTexts::kTooManyLines.toString());
    } catch (const std::bad_alloc &) {
        return BatchTexts::cannotRead(input, FileTexts::kTooLargeForMemory.toString());
    }
    return {};
}

namespace {

// What ends the process with a status of its own before any row is asked.
struct Stop
{
    QString message;
    ExitStatus exitStatus = ExitStatus::Success;
};

void ignoreWriteSignals()
{
#ifdef Q_OS_UNIX
    // A closed pipe or a file grown to its limit is a write error to report, not a reason to
    // die unheard.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

// Whether a new file can be made in the folder of path: the file is put in order at the end
// by writing one beside it and moving it over. Empty, or why not.
QString folderTakesFiles(const QString &path)
{
    QTemporaryFile probe(QFileInfo(path).absolutePath() % u"/.beian-batch-XXXXXX"_s);
    if (probe.open())
        return {};
    const int error = errno;
    return BatchTexts::folderTakesNoFile(path, FileAccess::reasonForError(error, true));
}

// Opens the output and holds it for this run alone; checks everything the run's end needs
// before any row is asked; when continuing, reads what the earlier run left there first and
// cuts off a record an interruption left half-written.
Stop openOutput(const BatchOptions &options, const BatchRows &rows, const AnswerFormat &format,
                EarlierRecords &earlier, ResultOutput &output)
{
    // Before the pipe is opened: that waits for its reader.
    if (options.resume && ResultOutput::namesPipe(options.output))
        return {BatchTexts::resumeOnPipe(options.output), ExitStatus::UsageError};
    const ResultOutput::Refusal refusal = options.output.isEmpty()
                                              ? output.openStandardOutput()
                                              : output.openFile(options.output, options.input);
    if (!refusal.message.isEmpty())
        return {refusal.message, refusal.exitStatus};
    if (!output.isFile())
        return {};
    if (output.sizeAtOpen() > 0 && !options.append && !options.resume)
        return {BatchTexts::outputNotEmpty(options.output), ExitStatus::UsageError};
    if (options.resume) {
        if (QString error = earlier.read(options.output, format, rows); !error.isEmpty())
            return {std::move(error), ExitStatus::UsageError};
    }
    if (format.canRead()) {
        if (QString error = folderTakesFiles(output.path()); !error.isEmpty())
            return {std::move(error), ExitStatus::IoFailure};
    }
    if (options.resume) {
        if (!earlier.damagedLines().isEmpty())
            printError(BatchTexts::damagedRecords(options.output, earlier.damagedLines()));
        if (!output.cutTo(earlier.wholeLength()))
            return {output.error(), ExitStatus::IoFailure};
    }
    return {};
}

// Asks the plan's domains and hands each answer to the writer, until every one has its answer,
// the output fails, or a signal stops the run, then says what it came to. False when the
// output could not be written whole.
bool askDomains(const BatchOptions &options, const QString &lookupHost,
                const QList<Source> &sources, const BatchRows &rows, const RunPlan &plan,
                RunWriter &writer, ResultOutput &output)
{
    const std::vector<int> &toAsk = plan.toAsk();
    PageFetcher fetcher;
    fetcher.setIdleTimeout(options.timeoutSeconds * 1000);
    fetcher.setTotalTimeout(options.maxTimeMs());
    BatchRun run(fetcher, lookupHost);
    if (!sources.isEmpty()) {
        std::vector<BatchRun::Lane> lanes;
        for (const Source &source : sources)
            lanes.push_back(BatchRun::laneOf(source));
        run.setLanes(std::move(lanes));
    }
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
    const BatchRun::DomainAt domainAt = [&](int index) {
        return QString::fromUtf8(rows.askedDomain(toAsk[size_t(index - 1)]));
    };
    ProgressLine progress(run, writer, rows.count(), domainAt, options.timeoutSeconds * 1000,
                          options.quiet);

    QEventLoop loop;
    QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
    // A failed output starts no new row; a reader that went away ends the run at once.
    const auto outputFailed = [&] {
        if (output.readerGone())
            run.cancel();
        else
            run.requestStop();
    };
    const auto answered = [&](int index, const Answer &answer) {
        if (!writer.rowEnded(toAsk[size_t(index - 1)], answer))
            outputFailed();
    };
    QObject::connect(&run, &BatchRun::rowFinished, &loop, answered);
    QObject::connect(&run, &BatchRun::rowCutOff, &loop, answered);
    QTimer syncTimer;
    syncTimer.setInterval(kSyncIntervalMs);
    QObject::connect(&syncTimer, &QTimer::timeout, &loop, [&] {
        if (!output.sync())
            outputFailed();
    });
    syncTimer.start();

    // Ctrl+C is a person, who may wait for the lookups on their way and press it again. SIGTERM
    // and SIGHUP are a service manager or a closed terminal, which will not wait long: the
    // lookups on their way get a few seconds, then are ended and their rows left for --resume.
    QTimer graceTimer;
    graceTimer.setSingleShot(true);
    graceTimer.setInterval(kStopGraceMs);
    const auto cancelNow = [&] {
        progress.note(BatchTexts::cancelling);
        run.cancel();
    };
    QObject::connect(&graceTimer, &QTimer::timeout, &loop, [&] {
        if (run.state() != BatchRun::State::Idle)
            cancelNow();
    });
    SignalWatch signalWatch;
    int signalsSeen = 0;
    signalWatch.onSignal(&loop, [&](int signal) {
        ++signalsSeen;
        if (signalsSeen == 1 && run.state() == BatchRun::State::Running) {
            const bool person = signal == SIGINT;
            progress.note(person ? BatchTexts::stopping : BatchTexts::stoppingSoon());
            run.requestStop();
            if (!person)
                graceTimer.start();
        } else if (signalsSeen > 1 && run.state() != BatchRun::State::Idle) {
            cancelNow();
        }
    });

    bool written = writer.begin();
    if (written && !toAsk.empty()) {
        run.start(domainAt, int(toAsk.size()));
        loop.exec();
        run.cancel();
    }
    syncTimer.stop();
    graceTimer.stop();
    written = written && !output.failed() && writer.finish();
    written = output.closeOutput() && written;
    writer.settle();
    progress.finish(BatchTexts::summary(writer, rows, progress.seconds()));
    // A run that left rows unasked says how to go on with it.
    if (written && writer.count(Answer::Kind::NotAsked) > 0) {
        const bool continuable = output.isFile() && writer.format().canRead();
        progress.finish(continuable ? BatchTexts::continueWith(QCoreApplication::arguments())
                                    : BatchTexts::cannotContinue.toString());
    }
    return written;
}

} // namespace

ExitStatus runBatchMode(const BatchOptions &options, const QString &lookupHost,
                        const QList<Source> &sources)
{
    ignoreWriteSignals();
    if (lookupHost.isEmpty() && sources.isEmpty()) {
        printError(BatchTexts::noLookupHost());
        return ExitStatus::UsageError;
    }
    BatchRows rows;
    if (const QString error = readBatchInput(options, rows); !error.isEmpty()) {
        printError(error);
        return ExitStatus::IoFailure;
    }
    const std::unique_ptr<AnswerFormat> format =
        answerFormatFor(options.format, options.outputInCodePage());
    EarlierRecords earlier;
    ResultOutput output;
    if (const Stop stop = openOutput(options, rows, *format, earlier, output);
        !stop.message.isEmpty()) {
        printError(stop.message);
        return stop.exitStatus;
    }

    const RunPlan plan(rows, options.resume ? &earlier : nullptr);
    RunWriter writer(options, rows, plan, output);
    if (!askDomains(options, lookupHost, sources, rows, plan, writer, output)) {
        printError(output.error());
        return ExitStatus::IoFailure;
    }
    if (!writer.inListOrder()) {
        // Rows went out as they ended: back into list order. A continued run puts the whole file
        // in order; any other leaves what the file held before it where it was.
        if (const QString error = EarlierRecords::rewriteInOrder(
                output.path(), *format, rows.count(), options.resume ? 0 : writer.runStart());
            !error.isEmpty()) {
            printError(error);
            return ExitStatus::IoFailure;
        }
    }
    using Kind = Answer::Kind;
    const int answered = writer.count(Kind::Registered) + writer.count(Kind::Unregistered) +
                         writer.count(Kind::Deleted);
    return answered == rows.count() ? ExitStatus::Success : ExitStatus::NotAllAnswered;
}
