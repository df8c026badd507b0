#include "platform/FileAccess.h"

#include "platform/FileTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace FileAccess {

QString displayPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString reasonForError(int errorCode, bool writing)
{
    using namespace FileTexts;
    switch (errorCode) {
    case ENOENT:
    case ENOTDIR:
        return kNoSuchFile.toString();
    case EACCES:
    case EPERM:
        return kNoPermission.toString();
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return kDiskFull.toString();
    case EFBIG:
        return kFileTooLarge.toString();
    case EROFS:
        return kReadOnly.toString();
    case EISDIR:
        return kIsFolder.toString();
    default:
        return (writing ? kWriteFailed : kReadFailed).toString();
    }
}

QString failureReason(const QString &path, int errorCode, bool writing)
{
    using namespace FileTexts;
    const QFileInfo info(path);
    if (info.isDir())
        return kIsFolder.toString();
    if (!info.exists()) {
        if (!writing)
            return kNoSuchFile.toString();
        if (!info.dir().exists())
            return kNoSuchFolder.toString();
        if (errorCode == EACCES || errorCode == EPERM)
            return kNoCreatePermission.toString();
    }
    return reasonForError(errorCode, writing);
}

bool openRegularFile(QFile &file, QIODevice::OpenMode mode, QString &reason)
{
    const QString path = file.fileName();
    const bool writing = mode & (QIODevice::WriteOnly | QIODevice::Append);
    if (mode.testFlag(QIODevice::Append))
        mode |= QIODevice::WriteOnly;
    const QString notRegular = FileTexts::kNotRegular.toString();
#ifdef Q_OS_UNIX
    // Opening a FIFO waits for the other end, for ever if nobody comes, and a device such as
    // /dev/zero never ends. O_NONBLOCK makes the open return at once whatever the path names,
    // and the type is checked on what was really opened, not on an earlier look at the path.
    const int access = writing ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), access | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        // A FIFO that nobody reads from refuses a non-blocking open for writing (ENXIO).
        struct stat status = {};
        if (::stat(name.constData(), &status) == 0 && !S_ISREG(status.st_mode) &&
            !S_ISDIR(status.st_mode)) {
            reason = notRegular;
            return false;
        }
        reason = failureReason(path, error, writing);
        return false;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        reason = folder ? FileTexts::kIsFolder.toString() : notRegular;
        return false;
    }
    // Regular files never wait; the flag goes so that reads and writes are the usual ones.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd); // a failed open leaves the handle to its caller
        reason = failureReason(path, 0, writing);
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isDir() && !info.isFile()) {
        reason = notRegular;
        return false;
    }
    if (!file.open(mode)) {
        reason = failureReason(path, 0, writing);
        return false;
    }
    return true;
#endif
}

namespace {

// Reads up to size bytes; -1 on failure, with the system's error number in errorCode.
qint64 readSome(QFile &file, char *data, qint64 size, int &errorCode)
{
#ifdef Q_OS_UNIX
    for (;;) {
        const ssize_t got = ::read(file.handle(), data, static_cast<size_t>(size));
        if (got >= 0 || errno != EINTR) {
            errorCode = got < 0 ? errno : 0;
            return got;
        }
    }
#else
    errorCode = 0;
    return file.read(data, size);
#endif
}

// The file's bytes as they are when the read begins; the reason when they cannot be had.
QString readOpenFile(QFile &file, qint64 maxSize, QByteArray &bytes)
{
    using namespace FileTexts;
    const qint64 size = file.size();
    if ((maxSize >= 0 && size > maxSize) || size > std::numeric_limits<qsizetype>::max() / 2)
        return kTooLargeForMemory.toString();
    bytes.resize(size);
    qint64 done = 0;
    int errorCode = 0;
    while (done < size) {
        const qint64 got = readSome(file, bytes.data() + done, size - done, errorCode);
        if (got < 0)
            return failureReason(file.fileName(), errorCode, false);
        if (got == 0)
            return kChangedWhileReading.toString(); // it became shorter
        done += got;
    }
    // A file that has grown since its size was taken would be read only in part.
    char more;
    const qint64 got = readSome(file, &more, 1, errorCode);
    if (got < 0)
        return failureReason(file.fileName(), errorCode, false);
    return got > 0 ? kChangedWhileReading.toString() : QString();
}

} // namespace

QString readError(const QString &path, QStringView reason)
{
    return u"无法读取文件“"_s % displayPath(path) % u"”："_s % reason % u".."_s;
}

FileBytes readWholeFile(const QString &path, qint64 maxSize)
{
    QFile file(path);
    FileBytes result;
    QString reason;
    if (openRegularFile(file, QIODevice::ReadOnly, reason))
        reason = readOpenFile(file, maxSize, result.bytes);
    if (!reason.isEmpty()) {
        result.bytes = QByteArray();
        result.error = readError(path, reason);
    }
    return result;
}

bool writeAll(QFile &file, QByteArrayView bytes, QString &reason)
{
#ifdef Q_OS_UNIX
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file.handle(), data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            reason = failureReason(file.fileName(), errno, true);
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
#else
    if (file.write(bytes.data(), bytes.size()) == bytes.size())
        return true;
    reason = failureReason(file.fileName(), 0, true);
    return false;
#endif
}

} // namespace FileAccess
