#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// How much more memory this process can take before the system or its own limits refuse it.
namespace SystemMemory {

// The smallest of: the memory the system has available for new allocations without swapping,
// the room left under the memory limit of the process's control group, and the room left
// under the process's address-space and data-size limits. -1 when none of them is known.
qint64 available();

// The value of a "Key:  123 kB" line of a file such as /proc/meminfo or /proc/self/status, in
// bytes; -1 when the file or the line is missing.
qint64 procFileBytes(const char *path, QByteArrayView key);

} // namespace SystemMemory
