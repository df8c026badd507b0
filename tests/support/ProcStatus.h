#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

// The value of a "Key:  123 kB" line of /proc/self/status (VmHWM:, VmSize:, ...), in bytes; -1
// when there is none.
inline qint64 procStatusBytes(QByteArrayView key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
