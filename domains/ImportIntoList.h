#pragma once

#include "domains/DomainListModel.h"

#include <QString>
#include <QStringView>

#include <functional>

struct ImportFile;

// Reads the file at path and appends every line of it to list as a row: all lines or none.
// Returns an empty text on success. Otherwise the list is as it was, and the result is a
// Chinese sentence naming the file and why: it cannot be read, it is larger than the memory
// can hold (refused before it is read, or when memory runs out while it is read), or it has
// more lines than the list can take beside its rows (maxRows in all).
QString importInto(DomainListModel &list, const QString &path,
                   qsizetype maxRows = DomainListModel::kMaxRows);

// Appends the lines of an import already read and decoded, all or none, under the same limits:
// no more than maxRows rows in all, and no more memory than the import may take. Returns an
// empty text on success, otherwise sayWhy's sentence for the reason.
QString appendImport(DomainListModel &list, const ImportFile &file,
                     const std::function<QString(QStringView reason)> &sayWhy,
                     qsizetype maxRows = DomainListModel::kMaxRows);
