#pragma once

#include "lookup/Answer.h"
#include "lookup/Source.h"
#include "platform/ExitStatus.h"

#include <QList>
#include <QString>

class PageFetcher;
class QTextStream;

// beian-batch-cli --source NAME --check DOMAIN: asks one domain through a source and shows, in
// Chinese, how the answer was read, so that a new source file can be tried before a long run.
namespace SourceCheck {

// Asks the domain through the source, waiting in a local event loop, writes the steps to out
// and returns the answer.
Answer check(const Source &source, const QString &domain, PageFetcher &fetcher, QTextStream &out);

// Checks the domain through each source in turn: Success when every one gave an answer a
// script can act on (registered, unregistered, deleted), NotAllAnswered otherwise.
ExitStatus checkAll(const QList<Source> &sources, const QString &domain, int timeoutMs,
                    int maxTimeMs, QTextStream &out);

} // namespace SourceCheck
