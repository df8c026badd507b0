#include "app/ProgramStart.h"
#include "window/ChineseUi.h"
#include "window/Form1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The command line is read before any application object exists: --help, --version, a
    // usage error and --batch need no display.
    const ProgramStart start = readProgramStart(ProgramKind::Window, argc, argv);
    switch (start.commandLine.action) {
    case CommandLine::Action::Exit:
        return start.commandLine.exitStatus;
    case CommandLine::Action::Batch:
        return runBatchWithoutWindow(argc, argv, start);
    case CommandLine::Action::Window:
        break;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(BEIAN_APP_ID));
    installChineseTranslations(app);

    Form1 form(start.addresses);
    form.Form_Load();
    return app.exec();
}
