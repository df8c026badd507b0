#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// A site that asks for a longer wait than this is asked again after this long anyway: a run of
// thousands of rows should not stall for hours on one header.
inline constexpr int kLongestRetryAfterMs = 10 * 60 * 1000;

// The wait a Retry-After header value asks for, in milliseconds from nowMs (milliseconds since
// the epoch): delta-seconds or an HTTP date, capped at kLongestRetryAfterMs, 0 for a date that has
// passed; -1 when the value is neither.
int retryAfterMs(QByteArrayView value, qint64 nowMs);
