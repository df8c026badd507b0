/*
 * Chooses the writer for a batch format and supplies the texts every format writes for an answer.
 * answerFormatFor maps csv and JSON lines to their own classes and anything else to the block
 * format. The base class writes nothing after the last row and takes no line as its record.
 * AnswerTexts builds the per-kind texts once, in function-local statics, so every row of a kind
 * gets the same bytes. checkedAt keeps the last second's text in the object and reuses it while
 * answers stay within that second.
 */
#include "batch/AnswerFormat.h"

#include "batch/BlockFormat.h"
#include "batch/CsvFormat.h"
#include "batch/JsonlFormat.h"
#include "lookup/LookupTexts.h"

#include <QDateTime>

#include <array>

bool AnswerFormat::writeEnd(QIODevice &, int)
{
    return true;
}

// Calls every line Foreign and leaves next at 0; only a format that overrides this recognises its
// own records.
ReadStep AnswerFormat::read(QByteArrayView, qsizetype) const
{
    ReadStep step;
    step.what = ReadStep::What::Foreign;
    return step;
}

std::unique_ptr<AnswerFormat> answerFormatFor(BatchOptions::Format format, bool inCodePage)
{
    switch (format) {
    case BatchOptions::Format::Csv:
        return std::make_unique<CsvFormat>(inCodePage);
    case BatchOptions::Format::Jsonl:
        // JSON lines take no code-page choice: inCodePage does not reach them.
        return std::make_unique<JsonlFormat>();
    case BatchOptions::Format::Block:
        // Block, and any value outside the three, falls through to the block writer below.
        break;
    }
    return std::make_unique<BlockFormat>(inCodePage);
}

namespace {

// Per kind, made once: a million rows share them.
template<typename Make> std::array<QByteArray, Answer::kKinds> perKind(Make make)
{
    std::array<QByteArray, Answer::kKinds> texts;
    // The kind's integer value is its index, so the array covers kinds 0 to kKinds − 1.
    for (int kind = 0; kind < Answer::kKinds; ++kind)
        texts[size_t(kind)] = make(Answer::of(static_cast<Answer::Kind>(kind)));
    return texts;
}

} // namespace

QByteArray AnswerTexts::numberColumn(const Answer &answer)
{
    // Only a registered answer carries a number of its own; every other kind shares one text.
    if (answer.kind == Answer::Kind::Registered)
        return answer.number.toUtf8();
    static const auto texts = perKind([](const Answer &a) { return a.bei().toUtf8(); });
    return texts[size_t(answer.kind)];
}

QByteArrayView AnswerTexts::status(const Answer &answer)
{
    static const auto texts = perKind([](const Answer &a) {
        if (a.kind == Answer::Kind::Invalid)
            return QByteArray();
        // Kinds that came from a page show their status; the rest show "querying", as the window
        // does.
        return a.fromPage() ? a.zt().toUtf8() : LookupTexts::querying.toUtf8();
    });
    return texts[size_t(answer.kind)];
}

QByteArrayView AnswerTexts::name(Answer::Kind kind)
{
    static const auto texts = perKind([](const Answer &a) { return a.name().toUtf8(); });
    return texts[size_t(kind)];
}

QByteArrayView AnswerTexts::word(Answer::Kind kind)
{
    static const auto texts = perKind([](const Answer &a) { return a.word().toUtf8(); });
    return texts[size_t(kind)];
}

QByteArrayView AnswerTexts::checkedAt(const Answer &answer)
{
    if (answer.answeredAtMs <= 0)
        return {};
    // Answers come many a second: the time's text is made once a second.
    const qint64 second = answer.answeredAtMs / 1000;
    if (second != m_second) {
        m_second = second;
        m_text =
            QDateTime::fromMSecsSinceEpoch(second * 1000).toUTC().toString(Qt::ISODate).toLatin1();
    }
    return m_text;
}

qint64 AnswerTexts::timeFrom(QByteArrayView text)
{
    if (text.isEmpty())
        return 0;
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    // Text that does not parse reads back as 0, the same as no time.
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

QString AnswerTexts::dateText(QDate date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QDate AnswerTexts::dateFrom(QStringView text)
{
    // An empty text gives a null date without parsing; text that is not ISO gives an invalid one.
    return text.isEmpty() ? QDate() : QDate::fromString(text.toString(), Qt::ISODate);
}
