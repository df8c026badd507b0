/*
 * Writes each answer as one line of the export block and then the trailer with the row count,
 * encoding each piece either in the code page or as UTF-8 in a reused buffer.
 */
#include "batch/BlockFormat.h"

#include "domains/ExportWriter.h"
#include "platform/AnsiText.h"

#include <QIODevice>

bool BlockFormat::put(QIODevice &out, const QString &text)
{
    m_record.clear();
    if (m_inCodePage)
        AnsiText::appendEncoded(text, m_record);
    else
        m_record.append(text.toUtf8());
    // A short write counts as a failure.
    return out.write(m_record) == m_record.size();
}

bool BlockFormat::write(QIODevice &out, const AnswerRow &row)
{
    return put(out, exportBlockLine(row.domain, AnswerTexts::numberColumn(row.answer)));
}

bool BlockFormat::writeEnd(QIODevice &out, int rows)
{
    return put(out, exportBlockTrailer(rows));
}
