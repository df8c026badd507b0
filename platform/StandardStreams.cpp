/*
 * Reads and writes the standard streams through their raw descriptors: on Windows each call first
 * switches the descriptor to binary mode, so no newline is translated, and elsewhere read(2) and
 * write(2) are used directly. guardStandardStreams records at start-up which of 0, 1 and 2 were
 * closed and fills each with /dev/null; wasClosedAtStart answers from that record. Error text goes
 * through stderr as UTF-8 and is flushed at once, and printError puts the running program's name
 * in front.
 */
#include "platform/StandardStreams.h"

#include "platform/Program.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace StandardStreams {

#ifdef Q_OS_WIN
const int kIn = 0;
const int kOut = 1;
const int kErr = 2;
bool isTerminal(int fd)
{
    return _isatty(fd) != 0;
}
long long readBytes(int fd, char *data, size_t size)
{
    _setmode(fd, _O_BINARY);
    // _read and _write take an unsigned count, hence the cast of size.
    return _read(fd, data, static_cast<unsigned>(size));
}
long long writeBytes(int fd, const char *data, size_t size)
{
    _setmode(fd, _O_BINARY);
    return _write(fd, data, static_cast<unsigned>(size));
}
#else
const int kIn = STDIN_FILENO;
const int kOut = STDOUT_FILENO;
const int kErr = STDERR_FILENO;
bool isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}
long long readBytes(int fd, char *data, size_t size)
{
    return ::read(fd, data, size);
}
long long writeBytes(int fd, const char *data, size_t size)
{
    return ::write(fd, data, size);
}
#endif

namespace {
bool s_closedAtStart[3] = {};
} // namespace

void guardStandardStreams()
{
#ifdef Q_OS_UNIX
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD fails with EBADF only for a closed descriptor; any other failure leaves the
        // number alone.
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        s_closedAtStart[fd] = true;
        // The lowest free number: this very one.
        const int null = ::open("/dev/null", O_RDWR);
        // A different number means fd was not the lowest free one, so the spare descriptor is
        // closed again.
        if (null >= 0 && null != fd)
            ::close(null);
    }
#endif
}

bool wasClosedAtStart(int fd)
{
    // Out-of-range numbers give false instead of indexing past the array.
    return fd >= 0 && fd <= 2 && s_closedAtStart[fd];
}

void writeToStandardError(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Written as bytes, so no locale conversion happens; the flush makes the text appear before
    // the program goes on.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void printError(const QString &text)
{
    // The program that speaks: beian-batch or beian-batch-cli, as it was started.
    const QString name = QCoreApplication::instance() ? QCoreApplication::applicationName()
                                                      : Program::kName.toString();
    writeToStandardError(name % u"："_s % text % u"\n"_s);
}

} // namespace StandardStreams
