#pragma once

#include <QStringView>

// The text after the first occurrence of marker, up to its next occurrence or the end: the
// second piece of the text split at the marker. Empty when the marker does not occur.
inline QStringView pieceAfter(QStringView text, QStringView marker)
{
    const qsizetype found = text.indexOf(marker);
    if (found < 0)
        return {};
    const QStringView rest = text.sliced(found + marker.size());
    const qsizetype next = rest.indexOf(marker);
    return next < 0 ? rest : rest.first(next);
}
