#pragma once

#include "lookup/Answer.h"
#include "lookup/Source.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

// Reads the answer of a json source about one domain. A good answer with a record for the
// domain is Registered; a good answer without one is Unregistered; anything else is Unknown
// with UnknownReason::AnswerNotUnderstood, never Unregistered: an answer the program cannot
// read says nothing about the domain.
namespace JsonAnswer {

// The reading step by step, for a check to show.
struct Reading
{
    Answer answer;
    bool json = false; // the body is a JSON document
    bool good = false; // and meets the source's good condition
    // Records in the list, -1 where there is no list; the 0-based place of the record taken for
    // the domain, -1 where none is.
    qsizetype records = -1;
    qsizetype matched = -1;
    // The fields taken from that record, by their path: (path, value).
    QList<std::pair<QString, QString>> fields;
    // Why the answer is not understood, in Chinese; empty when it is.
    QString problem;
};

// body: the answer's bytes, UTF-8.
Reading read(const Source &source, QByteArrayView body, QStringView domain);
Answer answerOf(const Source &source, QByteArrayView body, QStringView domain);

// "2021-03-04 10:11:12", "2021-03-04T10:11:12" or "2021-03-04"; a null date for anything else.
QDate dateFrom(QStringView text);
// Whether a record's domain names the asked one: letter case and a trailing dot aside.
bool sameDomain(QStringView recordDomain, QStringView asked);

} // namespace JsonAnswer
