#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <QStringView>

class QFile;

// The program's files as the system hands them out: whole reads with a size limit, opens that
// refuse anything but a regular file, writes that finish or say why, and the Chinese reason
// for every failure.
namespace FileAccess {

// The bytes of a whole file, or a Chinese sentence naming the file and the reason.
struct FileBytes
{
    QByteArray bytes;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// Reads the whole file. A file larger than maxSize bytes (when not negative) is refused before
// anything is read, and so is a file whose size changes while it is read.
FileBytes readWholeFile(const QString &path, qint64 maxSize = -1);
// The sentence readWholeFile gives when it fails for this reason.
QString readError(const QString &path, QStringView reason);

// Opens file (named by its file name) for reading (ReadOnly) or for appending (Append, created
// when missing), but only when it is a regular file: a FIFO or a device is refused before
// anything can wait on it. On failure, reason holds why, in Chinese, as failureReason says it.
bool openRegularFile(QFile &file, QIODevice::OpenMode mode, QString &reason);

// Writes all of bytes to the open file. On failure, reason says why, as failureReason does.
bool writeAll(QFile &file, QByteArrayView bytes, QString &reason);

// Why opening, reading or writing the file at path failed, in Chinese ("文件不存在", ...),
// from the path itself first and then from the system's error number (errno; 0 when unknown).
QString failureReason(const QString &path, int errorCode, bool writing);
// The Chinese text for a system error number; one general text for the numbers that have no
// text of their own.
QString reasonForError(int errorCode, bool writing);

// The path as the user's system writes it, for messages.
QString displayPath(const QString &path);

} // namespace FileAccess
