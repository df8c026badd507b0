#include "app/ProgramStart.h"

#include "batch/BatchMode.h"
#include "platform/StandardStreams.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QTextStream>

#include <cstdio>

ProgramStart readProgramStart(ProgramKind program, int argc, char *argv[])
{
    StandardStreams::guardStandardStreams();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    ProgramStart start;
    start.commandLine = parseCommandLine(program, arguments, out, err);
    if (start.commandLine.action != CommandLine::Action::Exit) {
        start.addresses = Addresses::resolve(
            start.commandLine.addresses, QProcessEnvironment::systemEnvironment(),
            [&err](const QString &warning) { err << warning << '\n'; });
    }
    err.flush();
    return start;
}

ExitStatus runBatchWithoutWindow(int argc, char *argv[], const ProgramStart &start)
{
    // Qt's own event dispatcher wakes for each answer with less work than GLib's, which only
    // the window's desktop integration needs.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    return runBatchMode(start.commandLine.batch, start.addresses.lookupHost);
}
