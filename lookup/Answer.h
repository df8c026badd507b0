#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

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
    // The answer's bytes as they came, for a fetch that asked for them (PageFetcher::Body::Bytes)
    // instead of the page: a JSON answer is UTF-8 whatever its header or a tag inside it says.
    QByteArray body;
    NoPageReason reason = NoPageReason::Other;
    // The answer's HTTP status, 0 when none came.
    int httpStatus = 0;
    // How long the answer asked the client to wait before asking again (its Retry-After), at
    // most kLongestRetryAfterMs; -1 when it did not say, or said it in a way that cannot be read.
    int retryAfterMs = -1;

    bool hasPage() const { return !page.isEmpty() || !body.isEmpty(); }
};

// Why a line of a list cannot be a host name, and so is never asked.
enum class InvalidReason : quint8 {
    None,
    BlankInside,  // a blank inside the name
    BadCharacter, // a character no host name has
    EmptyLabel,   // nothing between two dots, or a dot at the start
    TooLong,      // longer than a host name can be
};

// Why an answer came that says nothing readable about the domain.
enum class UnknownReason : quint8 {
    None,                // a page without a verdict the program can read
    AnswerNotUnderstood, // a structured answer that is not what its source promised
};

// All that a lookup learnt about one domain, from the page (or its absence) to every output:
// the list's cells, the files of a batch run and its summary are all made from it.
struct Answer
{
    enum class Kind : quint8 {
        Registered,   // with its number
        Unregistered, // the page says there is no registration
        Deleted,      // the page shows the registration in grey
        Unknown,      // a page without a number the program can read
        NoPage,       // no page came; see reason
        Invalid,      // the line cannot be a host name; see invalid
        NotAsked,     // the run ended before the domain's answer came
    };
    static constexpr int kKinds = 7;

    Kind kind = Kind::NotAsked;
    QString number; // Registered: the number exactly as the page shows it
    NoPageReason reason = NoPageReason::Other;
    int httpStatus = 0;
    InvalidReason invalid = InvalidReason::None;
    UnknownReason unknown = UnknownReason::None;
    // Requests made for the domain, retries included.
    int attempts = 0;
    // When the answer came, in milliseconds since the epoch; 0 when none came.
    qint64 answeredAtMs = 0;
    // What a source may tell beyond the number: which source answered, who holds the
    // registration, what kind of holder it is (a company, a person, ...) and when it was
    // approved. Empty where the source does not say.
    QString source;
    QString holder;
    QString holderKind;
    QDate approvedOn;

    static Answer registered(const QString &number);
    static Answer of(Kind kind);
    static Answer noPage(const FetchResult &fetch);
    static Answer invalidLine(InvalidReason why);

    // A verdict a page gave: the domain need not be asked again.
    bool fromPage() const { return kind <= Kind::Unknown; }
    // Registered, unregistered or deleted: an answer a script can act on.
    bool answered() const { return kind <= Kind::Deleted; }

    // The texts of the list's number column and status column. An answer without a page has
    // none: the row keeps what it shows ("查询中" and its old number).
    QString bei() const;
    QString zt() const;

    // The kind's stable ASCII name for scripts ("registered", "no-page", ...) and its word for
    // people ("已备案", "未取得页面", ...).
    QStringView name() const;
    QStringView word() const;
    // Why there is no verdict from a page: an ASCII name ("timeout", "http-503",
    // "blank-inside", "answer-not-understood", ...) and the same in Chinese ("超时", "HTTP 503",
    // ...); empty for the kinds and answers that have no reason.
    QString reasonName() const;
    QString reasonText() const;
    // Takes the reason back from its name or its Chinese text; false when neither fits this
    // answer's kind.
    bool setReason(QStringView nameOrText);

    friend bool operator==(const Answer &, const Answer &) = default;
};

// The kind a name or a Chinese word (as name() and word() give them, in UTF-8) stands for.
std::optional<Answer::Kind> kindNamed(QByteArrayView nameOrWord);
QStringView kindName(Answer::Kind kind);
QStringView kindWord(Answer::Kind kind);
