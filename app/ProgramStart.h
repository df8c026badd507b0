#pragma once

#include "app/CommandLine.h"
#include "platform/Addresses.h"
#include "platform/ExitStatus.h"

// What both programs do first: read the command line and resolve the three addresses once
// (from it, the environment and the build), with usage errors and refused addresses on
// standard error.
struct ProgramStart
{
    CommandLine commandLine;
    AddressSet addresses;
    // The sources to ask, by name or file, from --source or else BEIAN_SOURCES; none: the
    // built-in page where a lookup host is set. Read into sources once the program's folder is
    // known (SourceCatalog::resolveSources).
    QStringList sourceNames;
};

// The first thing main does.
ProgramStart readProgramStart(ProgramKind program, int argc, char *argv[]);

// The batch mode, --sources or --check in a core application, without any GUI platform; returns
// how it ended. A source that cannot be used ends it before anything is asked.
ExitStatus runBatchWithoutWindow(int argc, char *argv[], const ProgramStart &start);
