#pragma once

// How both programs end, as the scripts that run them see it. The numbers are promised to those
// scripts (and written in the help and the manual), so they never change.
enum class ExitStatus {
    // Every row answered registered, not registered or deleted; or --help, --version.
    Success = 0,
    // The input could not be read, or the output could not be written.
    IoFailure = 1,
    // The command line, or a file named on it, is wrong; or there is no display for the window.
    UsageError = 2,
    // Some row is unknown, without a page, invalid or not asked.
    NotAllAnswered = 3,
};

// The number the process ends with.
constexpr int exitCode(ExitStatus status)
{
    return static_cast<int>(status);
}
