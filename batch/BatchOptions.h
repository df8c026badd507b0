#pragma once

#include <QString>

// What a batch run is asked to do.
struct BatchOptions
{
    // The most lookups a run keeps going at once (--jobs). The page fetcher keeps as many
    // connections open; BatchOptions.cpp holds the two numbers together.
    static constexpr int kMostJobs = 64;

    QString input;  // a path, or "-" for standard input
    QString output; // empty: standard output
    enum class Format { Block, Csv, Jsonl } format = Format::Block;
    // Default: for the block format the code page of the export to a file and UTF-8 to standard
    // output; UTF-8 for csv. JSON lines are UTF-8 always.
    enum class Encoding { Default, Gbk, Utf8 } encoding = Encoding::Default;
    // How the input is read: Default guesses (a byte-order mark, valid UTF-8, else GBK).
    Encoding inputEncoding = Encoding::Default;
    int jobs = 1;
    int delayMs = 0;
    int retries = 2;
    int timeoutSeconds = 30;
    // The longest a lookup may take in all, however slowly its answer trickles in; 0: this many
    // times the timeout.
    int maxTimeSeconds = 0;
    static constexpr int kMaxTimeInTimeouts = 3;
    int maxTimeMs() const
    {
        return (maxTimeSeconds > 0 ? maxTimeSeconds : kMaxTimeInTimeouts * timeoutSeconds) * 1000;
    }
    bool quiet = false;
    // Continue the run whose results are in output: rows answered there are not asked again.
    bool resume = false;
    // Add this run after what output already holds. Without it (or resume) a file that holds
    // anything is refused: a plain re-run would quietly pile a second list onto the first.
    bool append = false;

    bool outputInCodePage() const
    {
        return encoding == Encoding::Gbk ||
               (encoding == Encoding::Default && format == Format::Block && !output.isEmpty());
    }
};
