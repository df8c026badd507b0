#pragma once

#include "LocalHttpServer.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QList>

#include <chrono>
#include <memory>
#include <mutex>

// A registration lookup site on loopback that answers "/search/<domain>". The program is
// pointed at it by its host().
//
// A domain without a page of its own gets a registered page whose number counts the lookups of
// that domain (numberFor), so a second lookup can be told from the first.
class LookupSite
{
public:
    LookupSite();
    ~LookupSite();

    LookupSite(const LookupSite &) = delete;
    LookupSite &operator=(const LookupSite &) = delete;

    // "127.0.0.1:port", the lookup host to hand to the program.
    QString host() const;

    static QString numberFor(const QString &domain, int lookup);
    // A page that carries `number` in its link to the registration details.
    static QString registeredPage(const QString &number);

    // The body sent for this domain from now on (may be empty).
    void setPage(const QString &domain, const QString &body);
    // Lookups of this domain wait at a gate until release(); the first call shuts the gate.
    void hold(const QString &domain);
    void release();
    // How many lookups wait at the gate now.
    int waiting() const;
    // Every answer from now on comes after this long (the server answers several at once).
    void setAnswerDelay(int milliseconds);
    // The first `lookups` lookups of this domain get an answer with an empty body.
    void failFirst(const QString &domain, int lookups);
    // The most lookups that were being answered at the same time.
    int peakConcurrency() const;
    // When each lookup arrived, in milliseconds since the site started, in arrival order.
    QList<double> arrivals() const;

    // The domains asked for, in the order the requests arrived.
    QStringList asked() const;

private:
    LocalHttpServer m_server;
    mutable std::mutex m_mutex;
    QHash<QString, QString> m_pages;
    QHash<QString, int> m_lookups;
    QSet<QString> m_held;
    std::shared_ptr<Gate> m_gate;
    int m_waiting = 0;
    QStringList m_asked;
    QHash<QString, int> m_failures;
    int m_delayMs = 0;
    int m_active = 0;
    int m_peak = 0;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    QList<double> m_arrivals;
};
