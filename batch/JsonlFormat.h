#pragma once

#include "batch/AnswerFormat.h"

// The rows of a run as JSON lines, for scripts: one object a line (LF), in UTF-8 always, with
// the keys position, domain, verdict, number, status, reason, attempts, checked_at, source,
// holder, holder_kind and approved (null where not known).
class JsonlFormat : public AnswerFormat
{
public:
    QByteArrayView lineEnd() const override { return "\n"; }
    bool write(QIODevice &out, const AnswerRow &row) override;

    bool canRead() const override { return true; }
    ReadStep read(QByteArrayView bytes, qsizetype at) const override;

    // A JSON string of valid UTF-8: quotes, backslashes and control characters escaped.
    static void appendString(QByteArray &out, QByteArrayView text);

private:
    AnswerTexts m_texts;
    QByteArray m_record;
};
