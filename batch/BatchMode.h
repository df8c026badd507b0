#pragma once

#include "batch/BatchOptions.h"
#include "lookup/Source.h"
#include "platform/ExitStatus.h"

#include <QList>
#include <QString>

class BatchRows;

// The batch run without a window: the rows of the input looked up at lookupHost, each written
// to the output as soon as it ends (in list order where the output cannot be put in order
// afterwards). Needs a QCoreApplication (no GUI platform) and returns how the process ends:
// every row answered registered, not registered or deleted; some row not (unknown, no page,
// invalid, not asked); the command line or the files named on it wrong; the input unreadable or
// the output unwritable.
// sources: the sources to ask, in order; none asks the page of the lookup site at lookupHost.
ExitStatus runBatchMode(const BatchOptions &options, const QString &lookupHost,
                        const QList<Source> &sources = {});

// Reads the input (a file, or "-" for standard input, under the import's memory budget) into
// rows, cleaned. Returns an empty text, or a Chinese sentence saying what failed.
QString readBatchInput(const BatchOptions &options, BatchRows &rows);
