#pragma once

#include "batch/BatchOptions.h"

#include <QString>

class DomainListModel;

// The batch run without a window: the rows of the input looked up at lookupHost, the results
// written out. Needs a QCoreApplication (no GUI platform) and returns the process's exit
// status: 0 every row got a page, 3 some did not, 1 the input could not be read or the output
// written.
int runBatchMode(const BatchOptions &options, const QString &lookupHost);

// Its two ends, also for those who measure them. Each returns an empty text on success,
// otherwise a Chinese sentence saying what failed.
// Reads the input by the import's rules into the list.
QString readBatchInput(const BatchOptions &options, DomainListModel &list);
// Writes every row of the list to the output in the chosen format (a file: appended whole or
// not at all). A row never asked shows an empty number and the status "查询中".
QString writeBatchOutput(const BatchOptions &options, const DomainListModel &list);
