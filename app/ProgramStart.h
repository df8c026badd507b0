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
};

// The first thing main does.
ProgramStart readProgramStart(ProgramKind program, int argc, char *argv[]);

// The batch mode in a core application, without any GUI platform; returns how it ended.
ExitStatus runBatchWithoutWindow(int argc, char *argv[], const ProgramStart &start);
