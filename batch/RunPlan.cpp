#include "batch/RunPlan.h"

#include "batch/BatchRows.h"
#include "batch/EarlierRecords.h"

RunPlan::RunPlan(const BatchRows &rows, const EarlierRecords *earlier) : m_earlier(earlier)
{
    std::vector<bool> needed(size_t(rows.askedCount()) + 1, earlier == nullptr);
    if (earlier) {
        // A domain is asked again when any of its rows lacks an answer: an unknown page too.
        for (int row = 1; row <= rows.count(); ++row) {
            if (rows.askedPosition(row) > 0 && !fromEarlier(row))
                needed[size_t(rows.askedPosition(row))] = true;
        }
    }
    for (int position = 1; position <= rows.askedCount(); ++position) {
        if (needed[size_t(position)])
            m_toAsk.push_back(position);
    }
}

bool RunPlan::fromEarlier(int row) const
{
    return m_earlier && m_earlier->answered(row);
}

Answer::Kind RunPlan::earlierKind(int row) const
{
    return m_earlier->kindOf(row);
}
