#pragma once

#include <QString>
#include <QStringView>

// Why a fetch brought no page.
enum class NoPageReason : quint8 {
    TimedOut,         // nothing arrived for the time limit
    Refused,          // the site's host refused the connection
    NameNotResolved,  // the host name has no address
    ConnectionCut,    // the connection broke before the answer was whole
    TooLarge,         // the answer was larger than any lookup page
    TooManyRedirects, // the site sent the request round in circles
    HttpStatus,       // the site answered with a status that is no page
    EmptyAnswer,      // a complete answer without a body
    BadAddress,       // the address could not be sent
    Other,            // any other failure of the transfer
};

// What one fetch brought: a page, or the reason there is none.
struct FetchResult
{
    QString page; // empty: no page
    NoPageReason reason = NoPageReason::Other;
    // The answer's HTTP status, 0 when none came.
    int httpStatus = 0;
    // How long the answer asked the client to wait before asking again (its Retry-After), at
    // most kLongestRetryAfterMs; -1 when it did not say, or said it in a way that cannot be read.
    int retryAfterMs = -1;

    bool hasPage() const { return !page.isEmpty(); }
};

// What a lookup found out about one domain. The row's two texts are made from it.
struct Verdict
{
    enum class Kind {
        Registered,   // with its number
        Unregistered, // the page says there is no registration
        Deleted,      // the page shows the registration in grey
        Unknown,      // a page without a number the program can read
        NoPage,       // no page came; see reason
    };

    Kind kind = Kind::NoPage;
    QString number; // Registered: the number exactly as the page shows it
    NoPageReason reason = NoPageReason::Other;
    int httpStatus = 0;

    static Verdict registered(const QString &number) { return {Kind::Registered, number}; }
    static Verdict of(Kind kind) { return {kind, {}}; }
    static Verdict noPage(const FetchResult &fetch)
    {
        return {Kind::NoPage, {}, fetch.reason, fetch.httpStatus};
    }

    bool hasPage() const { return kind != Kind::NoPage; }
    // The texts for the number column and the status column. A verdict without a page has
    // none: the row keeps what it shows ("查询中" and its old number).
    QString bei() const;
    QString zt() const;

    friend bool operator==(const Verdict &, const Verdict &) = default;
};

// Stable ASCII names, for output that scripts read.
QStringView kindName(Verdict::Kind kind);
QStringView reasonName(NoPageReason reason);
// In Chinese, for people: "超时", "HTTP 503", ...
QString reasonText(NoPageReason reason, int httpStatus);
