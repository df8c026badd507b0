#pragma once

#include "platform/ExitStatus.h"

#include <QByteArray>
#include <QString>

#include <vector>

#include <sys/types.h>

// Where the rows of a batch run go as they come: a file, appended to, or standard output.
// Bytes are gathered and handed to the system in pieces; sync() (once a second) also makes a
// file's data reach the disk, so that a cut loses at most the last second. The file always
// ends after a whole record: a write that fails half-way is cut back.
class ResultOutput
{
public:
    ResultOutput() = default;
    ~ResultOutput();
    ResultOutput(const ResultOutput &) = delete;
    ResultOutput &operator=(const ResultOutput &) = delete;

    // What opening found wrong, and the exit status it calls for: UsageError for a file the
    // user should not have named (the input itself), IoFailure for one that cannot be written.
    struct Refusal
    {
        QString message; // empty: opened
        ExitStatus exitStatus = ExitStatus::Success;
    };

    // Opens path for appending, created when missing. A symbolic link is followed to its
    // target (a dangling one creates it). The input file itself (inputPath, same device and
    // inode) is refused.
    Refusal openFile(const QString &path, const QString &inputPath);
    // Standard output; refused when it is closed, or a pipe whose reader has gone.
    Refusal openStandardOutput();

    bool isFile() const { return !m_path.isEmpty(); }
    // The file the output writes, its symbolic links followed.
    const QString &path() const { return m_path; }
    // The file's length when it was opened, and its last bytes then (at most 4).
    qint64 sizeAtOpen() const { return m_sizeAtOpen; }
    const QByteArray &tailAtOpen() const { return m_tailAtOpen; }
    // Its first bytes then (enough for a header line).
    const QByteArray &headAtOpen() const { return m_headAtOpen; }

    // Gathers bytes: one or more whole records (or a header). False once the output has failed.
    bool write(QByteArrayView bytes);
    // Hands what is gathered to the system; for a file, also to the disk. Also finds a file
    // whose folder was removed, or a pipe whose reader has gone. False once the output has
    // failed.
    bool sync();
    // Hands what is gathered to the system when enough has come together.
    bool flushIfFull();

    bool failed() const { return !m_error.isEmpty(); }
    // Why, in Chinese, naming the file or standard output.
    const QString &error() const { return m_error; }
    // The reader of standard output went away (a closed pipe): the run should end at once.
    bool readerGone() const { return m_readerGone; }

    // Cuts the file back to length (what follows was left half-written by a cut).
    bool cutTo(qint64 length);

    // Closes the file (after a last sync); the output may be replaced on disk afterwards.
    bool close();

private:
    bool flush();
    void fail(int errorCode);
    QString what() const;

    int m_fd = -1;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    qint64 m_sizeAtOpen = 0;
    QByteArray m_tailAtOpen;
    QByteArray m_headAtOpen;
    // The file's length after the last whole write: where a failed write is cut back to.
    qint64 m_goodLength = 0;
    QByteArray m_pending;
    // Where each piece handed to write() ends in m_pending.
    std::vector<qsizetype> m_boundaries;
    QString m_error;
    bool m_readerGone = false;
};
