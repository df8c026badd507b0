#pragma once

#include "batch/BatchOptions.h"

#include <QString>

class BatchRows;

// The batch run without a window: the rows of the input looked up at lookupHost, each written
// to the output as soon as it and every row before it have ended. Needs a QCoreApplication (no
// GUI platform) and returns the process's exit status: 0 every row was answered registered,
// not registered or deleted; 3 some row was not (unknown, no page, invalid, not asked); 2 the
// command line or the files named on it are wrong; 1 the input could not be read or the output
// written.
int runBatchMode(const BatchOptions &options, const QString &lookupHost);

// Reads the input (a file, or "-" for standard input, under the import's memory budget) into
// rows, cleaned. Returns an empty text, or a Chinese sentence saying what failed.
QString readBatchInput(const BatchOptions &options, BatchRows &rows);
