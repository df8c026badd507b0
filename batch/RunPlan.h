#pragma once

#include "lookup/Answer.h"

#include <vector>

class BatchRows;
class EarlierRecords;

// Which rows a run asks and which it takes from the file an earlier run left: the one place
// that decides it. A row with an answer (registered, unregistered, deleted) in the file is taken
// from there and not
// written again; every other valid domain is asked once, however often it occurs.
class RunPlan
{
public:
    // earlier: the records of the run being continued, or nullptr for a new run.
    RunPlan(const BatchRows &rows, const EarlierRecords *earlier);

    // The row's answer is in the file already.
    bool fromEarlier(int row) const;
    // What the file says of such a row.
    Answer::Kind earlierKind(int row) const;
    // The distinct domains to ask, as their positions among rows' distinct domains, in the
    // order they first occur.
    const std::vector<int> &toAsk() const { return m_toAsk; }

private:
    const EarlierRecords *m_earlier;
    std::vector<int> m_toAsk;
};
