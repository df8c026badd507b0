#include "app/ProgramStart.h"

// The batch mode alone: links no graphics library, so it runs where no desktop is installed.
int main(int argc, char *argv[])
{
    const ProgramStart start = readProgramStart(ProgramKind::CommandLine, argc, argv);
    if (start.commandLine.action == CommandLine::Action::Exit)
        return exitCode(start.commandLine.exitStatus);
    return exitCode(runBatchWithoutWindow(argc, argv, start));
}
