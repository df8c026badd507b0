#pragma once

#include <QString>
#include <QStringView>

// One way of asking about a domain: an address to fetch and how to read what comes back. The
// built-in lookup site is one; a source file (SourceFile.h) describes others, such as a
// registry query service that answers in JSON.
struct Source
{
    // The most lookups one source may keep going at once; the same limit as a run's --jobs.
    static constexpr int kMostJobs = 64;
    // The longest pause between two requests a source may ask for: a day.
    static constexpr int kLongestDelayMs = 24 * 3600 * 1000;

    enum class Kind : quint8 {
        Page, // an HTML lookup page, read by its markers (ClassifyPage.h)
        Json, // a JSON answer, read by the field paths below (JsonAnswer.h)
    };

    QString name;
    QString url; // with "{domain}" where the domain goes
    Kind kind = Kind::Page;

    // Json: what a good answer holds, "code" and "200" from "code:200". Empty field: every
    // answer that is JSON is good.
    QString goodField;
    QString goodValue;
    // Json: the dotted path to the list of records ("params.list"), and the field of a record
    // that holds each fact. An empty domain field takes the first record for the asked domain.
    QString records;
    QString domainField;
    QString numberField;
    QString holderField;
    QString holderKindField;
    QString approvedField;

    // Its own pacing; -1: the run's own.
    int delayMs = -1;
    int jobs = -1;

    // Where it came from: the path of its file, or kBuiltIn.
    QString origin;
    static constexpr QStringView kBuiltIn = u"built-in";
    static constexpr QStringView kPageName = u"page";
    static constexpr QStringView kDomainPlaceholder = u"{domain}";

    // The address that asks about this domain.
    QString addressFor(QStringView domain) const;

    bool isBuiltIn() const { return origin == kBuiltIn; }

    // The lookup site the program has always asked: http://HOST/search/{domain}, read as a page.
    static Source builtInPage(const QString &lookupHost);

    friend bool operator==(const Source &, const Source &) = default;
};
