#include "platform/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {
constexpr const char kCodec[] = "GB18030";

// Qt builds without ICU (common on Windows) know no GB18030; there the system's own ANSI code
// page is what the user's other programs read and write, so it takes its place.
QStringDecoder makeDecoder()
{
    QStringDecoder decoder(kCodec);
    return decoder.isValid() ? std::move(decoder) : QStringDecoder(QStringConverter::System);
}

// The length of the leading run of bytes below 0x80, a word at a time.
qsizetype asciiPrefixLength(QByteArrayView bytes)
{
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    const char *p = begin;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (p != end && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p - begin;
}

QStringEncoder makeEncoder()
{
    QStringEncoder encoder(kCodec);
    return encoder.isValid() ? std::move(encoder) : QStringEncoder(QStringConverter::System);
}
} // namespace

namespace AnsiText {

QString decode(QByteArrayView bytes)
{
    // Until the first byte of 0x80 or above no multi-byte character has begun, so those bytes
    // are ASCII characters. Domain lists usually are ASCII throughout, and widening them
    // directly is many times faster than the general converter.
    const qsizetype ascii = asciiPrefixLength(bytes);
    QString text = QString::fromLatin1(bytes.first(ascii));
    if (ascii == bytes.size())
        return text;
    QStringDecoder decoder = makeDecoder();
    text += decoder.decode(bytes.sliced(ascii));
    // The decoder holds back the bytes of a character that the buffer ends in the middle of.
    // Feeding it line ends afterwards pushes them out as U+FFFD; the line ends are taken off
    // again (held-back bytes can never decode to CR).
    QString tail = decoder.decode(QByteArrayView("\r\r\r\r\r\r\r\r"));
    while (tail.endsWith(u'\r'))
        tail.chop(1);
    text += tail;
    return text;
}

QByteArray decodeToUtf8(const QByteArray &bytes)
{
    // ASCII is the same in both, so only what follows the first other byte is converted.
    const qsizetype ascii = asciiPrefixLength(bytes);
    if (ascii == bytes.size())
        return bytes;
    return bytes.first(ascii) + decode(QByteArrayView(bytes).sliced(ascii)).toUtf8();
}

QByteArray encode(QStringView text)
{
    QStringEncoder encoder = makeEncoder();
    return encoder.encode(text);
}

QString displayPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString failureReason(const QString &path, const QFileDevice &file, bool writing)
{
    return failureReason(path, file.error(), file.errorString(), writing);
}

QString failureReason(const QString &path, QFileDevice::FileError error, const QString &systemText,
                      bool writing)
{
    const QFileInfo info(path);
    if (info.isDir())
        return u"这是一个文件夹，不是文件"_s;
    if (!info.exists()) {
        if (!writing)
            return u"文件不存在"_s;
        if (!info.dir().exists())
            return u"所在的文件夹不存在"_s;
    }
    if (error == QFileDevice::OpenError || error == QFileDevice::PermissionsError) {
        if (info.exists() && !(writing ? info.isWritable() : info.isReadable()))
            return u"没有访问权限"_s;
        if (writing && !info.exists() && !QFileInfo(info.absolutePath()).isWritable())
            return u"没有在所在文件夹中建立文件的权限"_s;
    }
    return (writing ? u"写入出错"_s : u"读取出错"_s) %
           (systemText.isEmpty() ? QString() : u"（"_s % systemText % u"）"_s);
}

bool openRegularFile(QFile &file, QIODevice::OpenMode mode, QString &reason)
{
    const QString path = file.fileName();
    const bool writing = mode & (QIODevice::WriteOnly | QIODevice::Append);
    if (mode.testFlag(QIODevice::Append))
        mode |= QIODevice::WriteOnly;
    const QString notRegular = u"这不是普通文件，而是设备或管道"_s;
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
        const bool denied = error == EACCES || error == EPERM || error == EROFS;
        reason =
            failureReason(path, denied ? QFileDevice::PermissionsError : QFileDevice::OpenError,
                          qt_error_string(error), writing);
        return false;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        reason =
            folder ? failureReason(path, QFileDevice::OpenError, QString(), writing) : notRegular;
        return false;
    }
    // Regular files never wait; the flag goes so that reads and writes are the usual ones.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd); // a failed open leaves the handle to its caller
        reason = failureReason(path, file, writing);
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
        reason = failureReason(path, file, writing);
        return false;
    }
    return true;
#endif
}

FileBytes readWholeFile(const QString &path)
{
    QFile file(path);
    FileBytes result;
    QString reason;
    if (openRegularFile(file, QIODevice::ReadOnly, reason)) {
        result.bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            reason = failureReason(path, file, false);
    }
    if (!reason.isEmpty()) {
        result.bytes.clear();
        result.error = u"无法读取文件“"_s % displayPath(path) % u"”："_s % reason % u".."_s;
    }
    return result;
}

} // namespace AnsiText
