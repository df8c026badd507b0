#include "app/BatchMode.h"
#include "app/CommandLine.h"
#include "app/Form1.h"
#include "platform/ChineseUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The command line is read before any application object exists: --help, --version and a
    // usage error need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const CommandLine commandLine = parseCommandLine(arguments, out, err);
    switch (commandLine.action) {
    case CommandLine::Action::Exit:
        return commandLine.exitStatus;
    case CommandLine::Action::Batch: {
        // No GUI platform: the batch runs on a server without a display. Qt's own event
        // dispatcher wakes for each answer with less work than GLib's, which only the window's
        // desktop integration needs.
        qputenv("QT_NO_GLIB", "1");
        QCoreApplication app(argc, argv);
        return runBatchMode(commandLine.batch);
    }
    case CommandLine::Action::Window:
        break;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(BEIAN_APP_ID));
    installChineseTranslations(app);

    Form1 form;
    form.Form_Load();
    return app.exec();
}
