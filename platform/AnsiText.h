#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <QStringView>

class QFile;

// Text files in the Chinese ANSI code page, code page 936, byte for byte: its one single-byte
// extra, 0x80 for the euro sign, and its double-byte characters, which GB18030 shares. For
// every other character GB18030's four-byte forms are used, so nothing typed or imported is
// lost.
namespace AnsiText {

// The whole buffer as text. Bytes that form no character become U+FFFD, one each, and a
// character cut off at the end of the buffer shows as U+FFFD too; nothing is dropped.
// A byte-order mark is not special: its bytes decode like any others.
QString decode(QByteArrayView bytes);
// The same text as UTF-8. A buffer of ASCII only is returned as it is, without a copy.
QByteArray decodeToUtf8(const QByteArray &bytes);
QByteArray encode(QStringView text);
// Appends the bytes of text to out, keeping the room out already has.
void appendEncoded(QStringView text, QByteArray &out);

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

} // namespace AnsiText
