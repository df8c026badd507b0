#pragma once

#include "batch/BatchOptions.h"
#include "platform/Addresses.h"
#include "platform/ExitStatus.h"

#include <QString>
#include <QStringList>

class QTextStream;

// Which program reads the command line: the window's, which runs a batch with --batch FILE, or
// the command-line program, which takes the list as its one argument and never opens a window.
enum class ProgramKind { Window, CommandLine };

// What the command line asks for: the addresses given on it, and whether to open the window
// or run a batch without one.
struct CommandLine
{
    // ListSources and CheckSource: the command-line program's --sources and --check DOMAIN.
    enum class Action { Window, Batch, Exit, ListSources, CheckSource };
    Action action = Action::Window;
    // For Exit: Success after --help or --version, UsageError after a usage error.
    ExitStatus exitStatus = ExitStatus::Success;
    BatchOptions batch;
    // The address options that were given and could be used.
    Addresses::Given addresses;
    // The values of --source, in their order; empty when none was given.
    QStringList sources;
    // CheckSource: the domain to ask.
    QString checkDomain;
};

// Reads the arguments (the program's name first). Help and version go to out; usage errors and
// refused addresses go to err, in Chinese. A refused address is passed over for the next source
// and does not stop the program.
//
// It runs before any application object exists, so that --help, --version and a batch work
// without a display.
CommandLine parseCommandLine(ProgramKind program, const QStringList &arguments, QTextStream &out,
                             QTextStream &err);

// The full help text of the program, in Chinese.
QString commandLineHelp(ProgramKind program);
