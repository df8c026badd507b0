#pragma once

#include <QString>

// What a batch run is asked to do.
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
