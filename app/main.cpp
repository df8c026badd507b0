#include "app/ProgramStart.h"
#include "lookup/SourceCatalog.h"
#include "platform/StandardStreams.h"
#include "window/ChineseUi.h"
#include "window/DisplayGuard.h"
#include "window/Form1.h"

#include <QApplication>
#include <QProcessEnvironment>

#include <optional>

int main(int argc, char *argv[])
{
    // The command line is read before any application object exists: --help, --version, a
    // usage error and --batch need no display.
    const ProgramStart start = readProgramStart(ProgramKind::Window, argc, argv);
    switch (start.commandLine.action) {
    case CommandLine::Action::Exit:
        return exitCode(start.commandLine.exitStatus);
    case CommandLine::Action::Batch:
    case CommandLine::Action::ListSources:
    case CommandLine::Action::CheckSource:
        return exitCode(runBatchWithoutWindow(argc, argv, start));
    case CommandLine::Action::Window:
        break;
    }

    // Started where there is no screen (an ssh session, a server): say so, and how to look
    // domains up without a window, rather than let the graphics platform abort.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (DisplayGuard::nothingNamesADisplay(QProcessEnvironment::systemEnvironment(), arguments))
        DisplayGuard::endWithoutDisplay();
    std::optional<DisplayGuard::PlatformStart> platformStart(std::in_place);
    QApplication app(argc, argv);
    platformStart.reset();
    QGuiApplication::setDesktopFileName(QStringLiteral(BEIAN_APP_ID));
    installChineseTranslations(app);

    // The sources are found relative to the program, so only once the application knows where
    // it is; one that cannot be used ends the program before its window opens.
    const SourceCatalog::Resolved sources = SourceCatalog::resolveSources(
        start.sourceNames, start.addresses.lookupHost,
        SourceCatalog::standardFolders(QProcessEnvironment::systemEnvironment(),
                                       QCoreApplication::applicationDirPath()));
    if (!sources.ok()) {
        StandardStreams::printError(sources.error);
        return exitCode(ExitStatus::UsageError);
    }
    Form1 form(start.addresses, sources.sources);
    form.Form_Load();
    return app.exec();
}
