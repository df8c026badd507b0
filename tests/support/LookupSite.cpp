/*
 * Runs a loopback lookup site with one route that answers /search/<domain>. The route picks a page
 * set by setPage, or else a registered page numbered by how often that domain has been asked. Each
 * request records its domain, its arrival time and how many requests are in flight, all under one
 * mutex. The test's setters and readers use the same mutex from the test thread. The route and the
 * pre-routing hook are registered before start(), so the server never listens without them.
 */
#include "LookupSite.h"

#include <QtGlobal>

#include <algorithm>
#include <thread>

using namespace Qt::StringLiterals;

LookupSite::LookupSite()
{
    m_server.server().Get(
        R"(/search/(.*))", [this](const httplib::Request &request, httplib::Response &response) {
            // The group takes the whole rest of the path after /search/, and that may be empty.
            const QString domain = QString::fromStdString(request.matches[1].str());
            QString body;
            std::shared_ptr<Gate> gate;
            int delayMs = 0;
            {
                const std::lock_guard lock(m_mutex);
                m_asked.append(domain);
                m_arrivals.append(std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - m_started)
                                      .count());
                // m_active is lowered only after the delay and the gate. So two requests sleeping
                // at the same time leave a peak of 2.
                m_peak = std::max(m_peak, ++m_active);
                delayMs = m_delayMs;
                // The count starts at 1 for a domain's first lookup. With failFirst(d, 2), lookups
                // 1 and 2 of d get an empty body and lookup 3 gets numberFor(d, 3).
                const int lookup = ++m_lookups[domain];
                // waiting is raised before the lock is left, so a test polling waiting() sees the
                // request before it blocks at the gate.
                if (m_held.contains(domain)) {
                    gate = m_gate;
                    ++m_waiting;
                }
                const auto page = m_pages.constFind(domain);
                body = page != m_pages.cend() ? *page : registeredPage(numberFor(domain, lookup));
                if (lookup <= m_failures.value(domain))
                    body.clear();
            }
            // The sleep and the gate happen with the mutex released, so other requests and the
            // test's calls are not blocked meanwhile.
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            if (gate) {
                gate->pass();
                const std::lock_guard lock(m_mutex);
                --m_waiting;
            }
            {
                const std::lock_guard lock(m_mutex);
                --m_active;
            }
            response.set_content(body.toStdString(), "text/html; charset=utf-8");
        });
    // Pages go out uncompressed, as from a plain site: the server library would otherwise
    // brotli-compress each one at its slowest setting, which costs more than the whole lookup.
    m_server.server().set_pre_routing_handler(
        [](const httplib::Request &request, httplib::Response &) {
            // The request is const in this hook, so the header is removed through a cast.
            // Unhandled lets routing go on to the search route.
            const_cast<httplib::Request &>(request).headers.erase("Accept-Encoding");
            return httplib::Server::HandlerResponse::Unhandled;
        });
    m_server.start();
}

LookupSite::~LookupSite()
{
    // Stopping in the destructor's body ends the handlers while the mutex and the records they
    // touch still exist. The members declared after m_server are destroyed before it.
    m_server.stop();
}

QString LookupSite::host() const
{
    return m_server.host();
}

QString LookupSite::numberFor(const QString &domain, int lookup)
{
    // For example, numberFor("a.example", 2) carries a.example and ends in -2.
    return u"京ICP备%1号-%2"_s.arg(domain).arg(lookup);
}

QString LookupSite::registeredPage(const QString &number)
{
    return u"<html><body><table><tr><th>备案号</th><td><a href=\"/beianxinxi/%1.html\">%2</a>"
           u"</td></tr></table></body></html>"_s.arg(qHash(number))
               .arg(number);
}

void LookupSite::setPage(const QString &domain, const QString &body)
{
    const std::lock_guard lock(m_mutex);
    m_pages.insert(domain, body);
}

void LookupSite::hold(const QString &domain)
{
    const std::lock_guard lock(m_mutex);
    m_held.insert(domain);
    // All held domains share the one gate made by the first hold, so release() lets every held
    // lookup through at once. After that, later lookups of a held domain pass the open gate
    // straight away.
    if (!m_gate)
        m_gate = m_server.addGate();
}

void LookupSite::release()
{
    const std::lock_guard lock(m_mutex);
    // Before any hold there is no gate, and release does nothing.
    if (m_gate)
        m_gate->open();
}

int LookupSite::waiting() const
{
    const std::lock_guard lock(m_mutex);
    return m_waiting;
}

void LookupSite::setAnswerDelay(int milliseconds)
{
    const std::lock_guard lock(m_mutex);
    m_delayMs = milliseconds;
}

void LookupSite::failFirst(const QString &domain, int lookups)
{
    const std::lock_guard lock(m_mutex);
    m_failures.insert(domain, lookups);
}

int LookupSite::peakConcurrency() const
{
    const std::lock_guard lock(m_mutex);
    return m_peak;
}

QList<double> LookupSite::arrivals() const
{
    const std::lock_guard lock(m_mutex);
    return m_arrivals;
}

QStringList LookupSite::asked() const
{
    const std::lock_guard lock(m_mutex);
    return m_asked;
}
