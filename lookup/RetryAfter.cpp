#include "lookup/RetryAfter.h"

#include <QByteArray>

#include <curl/curl.h>

#include <algorithm>

int retryAfterMs(QByteArrayView value, qint64 nowMs)
{
    const QByteArray text = value.toByteArray().trimmed();
    if (text.isEmpty())
        return -1;
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Any number of digits: a huge count of seconds is just a long wait.
        qint64 ms = 0;
        for (const char c : text) {
            ms = ms * 10 + (c - '0') * 1000;
            if (ms >= kLongestRetryAfterMs)
                return kLongestRetryAfterMs;
        }
        return int(ms);
    }
    // Every HTTP date form names its month in letters; libcurl's date reader would also take
    // things no server means as a date (a lone "-5", say).
    if (!std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
        return -1;
    const time_t when = curl_getdate(text.constData(), nullptr);
    if (when == time_t(-1))
        return -1;
    const qint64 ms = qint64(when) * 1000 - nowMs;
    return int(std::clamp<qint64>(ms, 0, kLongestRetryAfterMs));
}
