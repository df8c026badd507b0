#pragma once

#include "batch/AnswerFormat.h"

// The rows of a run as the window's export block, byte for byte: "domain----number" lines, then
// an empty line and the count. Written only: a block holds too little to continue a run from.
class BlockFormat : public AnswerFormat
{
public:
    explicit BlockFormat(bool inCodePage) : m_inCodePage(inCodePage) {}

    bool write(QIODevice &out, const AnswerRow &row) override;
    bool writeEnd(QIODevice &out, int rows) override;

private:
    bool put(QIODevice &out, const QString &text);

    const bool m_inCodePage;
    QByteArray m_record;
};
