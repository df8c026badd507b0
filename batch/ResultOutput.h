#pragma once

#include "platform/ExitStatus.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <vector>

#include <sys/types.h>

// Where the rows of a batch run go as they come: a file, appended to, a pipe named by a path
// (mkfifo, or a shell's >(command)), or standard output.
// Each write() is one or more whole records (or a header); they are gathered and handed to the
// system in pieces, and sync() (once a second) also makes a file's data reach the disk, so that
// a cut loses at most the last second. The file always ends after a whole record: a write that
// fails half-way is cut back.
class ResultOutput : public QIODevice
{
public:
    ResultOutput() = default;
    ~ResultOutput() override;
    ResultOutput(const ResultOutput &) = delete;
    ResultOutput &operator=(const ResultOutput &) = delete;

    // What opening found wrong, and the exit status it calls for: UsageError for a file the
    // user should not have named (the input itself), IoFailure for one that cannot be written.
    struct Refusal
    {
        QString message; // empty: opened
        ExitStatus exitStatus = ExitStatus::Success;
    };

    // Opens path for appending, created when missing, and locks it for this run alone until
    // the output is destroyed: a file another run holds is refused (UsageError) before anything
    // in it is read or written. A symbolic link is followed to its target (a dangling one
    // creates it). The input file itself (inputPath, same device and inode) is refused. A pipe
    // is written as standard output is, opened when its reader comes.
    Refusal openFile(const QString &path, const QString &inputPath);
    // Whether path names a pipe (what a path to it leads to, links followed).
    static bool namesPipe(const QString &path);
    // Standard output; refused when it is closed, or a pipe whose reader has gone.
    Refusal openStandardOutput();

    // A regular file: it can be read back, cut and put in order. A pipe cannot.
    bool isFile() const { return !m_path.isEmpty(); }
    // The file the output writes, its symbolic links followed.
    const QString &path() const { return m_path; }
    // The file's length when it was opened, and its last bytes then (at most 4).
    qint64 sizeAtOpen() const { return m_sizeAtOpen; }
    const QByteArray &tailAtOpen() const { return m_tailAtOpen; }
    // Its first bytes then (enough for a header line).
    const QByteArray &headAtOpen() const { return m_headAtOpen; }

    // Hands what is gathered to the system; for a file, also to the disk. Also finds a file
    // whose folder was removed, or a pipe whose reader has gone. False once the output has
    // failed.
    bool sync();
    // Hands what is gathered to the system when enough has come together.
    bool flushIfFull();

    // The writes taken so far, and of those the ones that reached the system whole (the first
    // ones: a failure loses the rest).
    qint64 piecesTaken() const { return m_piecesTaken; }
    qint64 piecesDelivered() const { return m_piecesDelivered; }

    bool failed() const { return !m_error.isEmpty(); }
    // Why, in Chinese, naming the file or standard output.
    const QString &error() const { return m_error; }
    // The reader of standard output went away (a closed pipe): the run should end at once.
    bool readerGone() const { return m_readerGone; }

    // Cuts the file back to length (what follows was left half-written by a cut).
    bool cutTo(qint64 length);

    // Closes the output (after a last sync); a file may be replaced on disk afterwards, still
    // under this run's lock. False when anything written was not written whole.
    bool closeOutput();
    void close() override { closeOutput(); }

protected:
    // Gathers the bytes of one write; fails once the output has failed.
    qint64 writeData(const char *data, qint64 size) override;
    qint64 readData(char *, qint64) override { return -1; }

private:
    void opened();
    Refusal openPipe(const QString &path, const QString &shown);
    Refusal lockedOpen(const QString &shown);
    bool flush();
    void fail(int errorCode);
    QString what() const;

    int m_fd = -1;
    // The file's descriptor kept after closing, for its lock; -1 when none.
    int m_lockFd = -1;
    // Whether m_fd is ours to close (a file or a pipe), not standard output.
    bool m_ownsFd = false;
    QString m_path;
    // The output as messages name it.
    QString m_shown;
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
    qint64 m_piecesTaken = 0;
    qint64 m_piecesDelivered = 0;
};
