#include "platform/SystemMemory.h"

#include <QByteArray>
#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_WIN
#include <climits>
#include <windows.h>
#endif

namespace {

// A file holding one number, as the control group files do; -1 when missing or "max".
qint64 numberFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 value = file.readAll().trimmed().toLongLong(&ok);
    return ok ? value : -1;
}

void keepSmaller(qint64 &smallest, qint64 candidate)
{
    candidate = qMax<qint64>(candidate, 0);
    if (smallest < 0 || candidate < smallest)
        smallest = candidate;
}

#ifdef Q_OS_UNIX
// The room left under a resource limit, given what the process uses of it now.
void keepRoomUnder(qint64 &smallest, int resource, qint64 used)
{
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || used < 0)
        return;
    keepSmaller(smallest, qint64(limit.rlim_cur) - used);
}
#endif

} // namespace

qint64 SystemMemory::available()
{
    qint64 smallest = -1;
#ifdef Q_OS_LINUX
    const qint64 free = procFileBytes("/proc/meminfo", "MemAvailable:");
    if (free >= 0)
        keepSmaller(smallest, free);
    // A container may allow far less than the machine has. Unlimited groups report "max"
    // (version 2) or a number near the largest one (version 1).
    const qint64 groupLimit = numberFile("/sys/fs/cgroup/memory.max");
    const qint64 groupUsed = numberFile("/sys/fs/cgroup/memory.current");
    if (groupLimit >= 0 && groupUsed >= 0)
        keepSmaller(smallest, groupLimit - groupUsed);
    const qint64 oldGroupLimit = numberFile("/sys/fs/cgroup/memory/memory.limit_in_bytes");
    const qint64 oldGroupUsed = numberFile("/sys/fs/cgroup/memory/memory.usage_in_bytes");
    if (oldGroupLimit >= 0 && oldGroupUsed >= 0 && oldGroupLimit < (qint64(1) << 60))
        keepSmaller(smallest, oldGroupLimit - oldGroupUsed);
    keepRoomUnder(smallest, RLIMIT_AS, procFileBytes("/proc/self/status", "VmSize:"));
    keepRoomUnder(smallest, RLIMIT_DATA, procFileBytes("/proc/self/status", "VmData:"));
#elif defined(Q_OS_WIN)
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        keepSmaller(smallest, qint64(status.ullAvailPhys));
        keepSmaller(smallest, qint64(qMin<DWORDLONG>(status.ullAvailVirtual, LLONG_MAX)));
    }
#endif
    return smallest;
}

qint64 SystemMemory::procFileBytes(const char *path, QByteArrayView key)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Files under /proc report no size, so they are read to their end.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith(key))
            continue;
        bool ok = false;
        const qint64 kilobytes =
            line.sliced(key.size()).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? kilobytes * 1024 : -1;
    }
    return -1;
}
