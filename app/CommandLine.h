#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// What a headless batch run is asked to do.
struct BatchOptions
{
    QString input;  // a path, or "-" for standard input
    QString output; // empty: standard output
    enum class Format { Block, Csv, Jsonl } format = Format::Block;
    // Default: the code page of the export for a file, UTF-8 for standard output.
    enum class Encoding { Default, Gbk, Utf8 } encoding = Encoding::Default;
    int jobs = 1;
    int delayMs = 0;
    int retries = 0;
    int timeoutSeconds = 30;
    bool quiet = false;
};

// The program's command line: the addresses to talk to, and whether to open the window or run
// a batch without one.
struct CommandLine
{
    enum class Action { Window, Batch, Exit };
    Action action = Action::Window;
    // For Exit: 0 after --help or --version, 2 after a usage error.
    int exitStatus = 0;
    BatchOptions batch;
};

// Reads the arguments (the program's name first). Help and version go to out; usage errors and
// refused addresses go to err, in Chinese. Valid address options are handed to Addresses; a
// refused one is passed over for the next source and does not stop the program.
//
// It runs before any application object exists, so that --help, --version and --batch work
// without a display.
CommandLine parseCommandLine(const QStringList &arguments, QTextStream &out, QTextStream &err);

// The full help text, in Chinese.
QString commandLineHelp();
