#pragma once

#include "batch/BatchRows.h"
#include "lookup/Verdict.h"

#include <QByteArray>
#include <QString>

// What the output says of one row: the lookup's verdict, or why the row has none.
struct RowVerdict
{
    enum class Kind : quint8 {
        Registered,
        Unregistered,
        Deleted,
        Unknown,
        NoPage,   // see reason
        Invalid,  // the line cannot be a host name; see invalid
        NotAsked, // the run ended before the row's answer came
    };

    Kind kind = Kind::NotAsked;
    NoPageReason reason = NoPageReason::Other;
    int httpStatus = 0;
    InvalidReason invalid = InvalidReason::None;

    static RowVerdict of(const Verdict &verdict);
    // A verdict a page gave: the row need not be asked again.
    bool fromPage() const { return kind <= Kind::Unknown; }
    // Registered, unregistered or deleted: an answer a script can act on.
    bool answered() const { return kind <= Kind::Deleted; }

    // Stable ASCII names for scripts ("registered", "no-page", ...; "timeout", "http-503", ...)
    // and Chinese words for people ("已备案", "超时", "HTTP 503", ...). A verdict without a reason
    // has empty reason texts.
    QByteArray name() const;
    QString text() const;
    QByteArray reasonName() const;
    QString reasonText() const;
};

// The kind a name stands for (as name() gives it, or the Chinese word); false when none does.
bool kindNamed(QByteArrayView name, RowVerdict::Kind &kind);
