#pragma once

#include "domains/DomainListModel.h"

#include <QString>

// Reads the file at path and appends every line of it to list as a row: all lines or none.
// Returns an empty text on success. Otherwise the list is as it was, and the result is a
// Chinese sentence naming the file and why: it cannot be read, it is larger than the memory
// can hold (refused before it is read, or when memory runs out while it is read), or it has
// more lines than the list can take beside its rows (maxRows in all).
QString importInto(DomainListModel &list, const QString &path,
                   qsizetype maxRows = DomainListModel::kMaxRows);
