/*
 * Reads the arguments into a CommandLine and, unless it asks to exit, resolves the addresses and
 * the source names from it and the environment. runBatchWithoutWindow then takes that result into
 * a core application and does one of three things: lists the sources, checks them against a
 * domain, or runs the batch. Each of these starts only after the source names have been resolved
 * against the standard folders beside the program. A source that cannot be used, or a check with
 * nothing to ask, comes back as UsageError before any lookup is made.
 */
#include "app/ProgramStart.h"

#include "batch/BatchMode.h"
#include "batch/SourceCheck.h"
#include "lookup/SourceCatalog.h"
#include "lookup/SourceTexts.h"
#include "platform/StandardStreams.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTextStream>

#include <cstdio>

ProgramStart readProgramStart(ProgramKind program, int argc, char *argv[])
{
    StandardStreams::guardStandardStreams();
    QStringList arguments;
    // Each argument is decoded with the locale's 8-bit encoding, the program's name included.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    ProgramStart start;
    start.commandLine = parseCommandLine(program, arguments, out, err);
    // On Exit (help, version or a usage error), addresses and sources stay default and no
    // refused-address warning is printed.
    if (start.commandLine.action != CommandLine::Action::Exit) {
        start.addresses = Addresses::resolve(
            start.commandLine.addresses, QProcessEnvironment::systemEnvironment(),
            [&err](const QString &warning) { err << warning << '\n'; });
        start.sourceNames = SourceCatalog::namesToUse(start.commandLine.sources,
                                                      QProcessEnvironment::systemEnvironment());
    }
    err.flush();
    return start;
}

ExitStatus runBatchWithoutWindow(int argc, char *argv[], const ProgramStart &start)
{
    // Qt's own event dispatcher wakes for each answer with less work than GLib's, which only
    // the window's desktop integration needs.
    qputenv("QT_NO_GLIB", "1");
    // The application must exist before applicationDirPath can name the folder the sources are
    // looked for in.
    QCoreApplication app(argc, argv);
    const QList<SourceCatalog::Folder> folders = SourceCatalog::standardFolders(
        QProcessEnvironment::systemEnvironment(), QCoreApplication::applicationDirPath());
    const QString &lookupHost = start.addresses.lookupHost;
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (start.commandLine.action == CommandLine::Action::ListSources) {
        out << SourceCatalog::listingText(lookupHost, folders);
        out.flush();
        return ExitStatus::Success;
    }

    // A copy, since a check with no source named gets the built-in page's name added.
    QStringList names = start.sourceNames;
    // The check of no source named asks what a run would: the built-in page.
    if (names.isEmpty() && start.commandLine.action == CommandLine::Action::CheckSource) {
        // Without a lookup host there is no built-in page to fall back on.
        if (lookupHost.isEmpty()) {
            err << SourceTexts::checkNoSources << '\n';
            return ExitStatus::UsageError;
        }
        names << Source::kPageName.toString();
    }
    const SourceCatalog::Resolved resolved =
        SourceCatalog::resolveSources(names, lookupHost, folders);
    if (!resolved.ok()) {
        err << resolved.error << '\n';
        return ExitStatus::UsageError;
    }
    if (start.commandLine.action == CommandLine::Action::CheckSource) {
        const BatchOptions &batch = start.commandLine.batch;
        // The timeout is given in seconds and passed as milliseconds (10 → 10000), beside the
        // total limit from maxTimeMs.
        return SourceCheck::checkAll(resolved.sources, start.commandLine.checkDomain,
                                     batch.timeoutSeconds * 1000, batch.maxTimeMs(), out);
    }
    // Every source was found and read before the run; none named asks the lookup site's page.
    return runBatchMode(start.commandLine.batch, lookupHost, resolved.sources);
}
