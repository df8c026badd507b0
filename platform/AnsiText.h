#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>
#include <QStringView>

class QFile;

// Text files in the Chinese ANSI code page. GB18030 reads and writes every GBK file byte for
// byte and still has a code for every other character, so nothing typed or imported is lost.
namespace AnsiText {

// The whole buffer as text. Bytes that form no character become U+FFFD, one each, and a
// character cut off at the end of the buffer shows as U+FFFD too; nothing is dropped.
// A byte-order mark is not special: its bytes decode like any others.
QString decode(QByteArrayView bytes);
// The same text as UTF-8. A buffer of ASCII only is returned as it is, without a copy.
QByteArray decodeToUtf8(const QByteArray &bytes);
QByteArray encode(QStringView text);

// The bytes of a whole file, or a Chinese sentence naming the file and the reason.
struct FileBytes
{
    QByteArray bytes;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

FileBytes readWholeFile(const QString &path);

// Opens file (named by its file name) for reading (ReadOnly) or for appending (Append, created
// when missing), but only when it is a regular file: a FIFO or a device is refused before
// anything can wait on it. On failure, reason holds why, in Chinese, as failureReason says it.
bool openRegularFile(QFile &file, QIODevice::OpenMode mode, QString &reason);

// Why opening, reading or writing the file at path failed, in Chinese ("文件不存在", ...),
// looking at the path itself first and falling back to the system's own words.
QString failureReason(const QString &path, const QFileDevice &file, bool writing);
QString failureReason(const QString &path, QFileDevice::FileError error, const QString &systemText,
                      bool writing);

// The path as the user's system writes it, for messages.
QString displayPath(const QString &path);

} // namespace AnsiText
