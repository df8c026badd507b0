#include "batch/ResultOutput.h"

#include "batch/BatchTexts.h"
#include "platform/FileAccess.h"
#include "platform/StandardStreams.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// As much of the file's start as a header line takes.
constexpr qint64 kHeadBytes = 256;

// Written to the system in pieces about this large; a second's rows are seldom more.
constexpr qsizetype kPieceBytes = 256 * 1024;

// Whether the reader of a pipe or socket on fd has gone.
bool readerHasGone(int fd)
{
    pollfd watch = {fd, POLLOUT, 0};
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & (POLLERR | POLLHUP)) != 0;
}

} // namespace

ResultOutput::~ResultOutput()
{
    closeOutput();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

void ResultOutput::opened()
{
    // Unbuffered: the gathering here is what knows where records end.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

QString ResultOutput::what() const
{
    return m_shown.isEmpty() ? BatchTexts::standardOutput.toString() : m_shown;
}

bool ResultOutput::namesPipe(const QString &path)
{
    struct stat found = {};
    return ::stat(QFile::encodeName(path).constData(), &found) == 0 && S_ISFIFO(found.st_mode);
}

ResultOutput::Refusal ResultOutput::openFile(const QString &path, const QString &inputPath)
{
    // A shell's >(command) is /dev/fd/N, a link to no path: the pipe is opened by the name given.
    if (namesPipe(path))
        return openPipe(path, BatchTexts::pipeNamed(path));

    // A link is written through: to where it points, also when nothing is there yet.
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40 && QFileInfo(target).isSymLink(); ++hops)
        target = QFileInfo(target).symLinkTarget();
    m_path = target;
    const QString shown = BatchTexts::fileNamed(path);

    struct stat input = {};
    struct stat output = {};
    if (inputPath != u"-" && ::stat(QFile::encodeName(inputPath).constData(), &input) == 0 &&
        ::stat(QFile::encodeName(m_path).constData(), &output) == 0 &&
        input.st_dev == output.st_dev && input.st_ino == output.st_ino) {
        m_path.clear();
        return {u"输出"_s % shown % u"就是输入的域名列表，不能把结果写进列表本身"_s,
                ExitStatus::UsageError};
    }

    const Refusal refusal = lockedOpen(shown);
    if (!refusal.message.isEmpty()) {
        m_path.clear();
        return refusal;
    }
    m_shown = shown;
    m_ownsFd = true;
    // Taken under the lock: a run that held the file before has finished with it.
    if (::fstat(m_fd, &output) != 0)
        output = {};
    m_device = output.st_dev;
    m_inode = output.st_ino;
    m_sizeAtOpen = output.st_size;
    m_goodLength = m_sizeAtOpen;
    if (m_sizeAtOpen > 0) {
        const qint64 tail = qMin<qint64>(m_sizeAtOpen, 4);
        m_tailAtOpen.resize(tail);
        if (::pread(m_fd, m_tailAtOpen.data(), size_t(tail), m_sizeAtOpen - tail) != tail)
            m_tailAtOpen.clear();
        const qint64 head = qMin<qint64>(m_sizeAtOpen, kHeadBytes);
        m_headAtOpen.resize(head);
        if (::pread(m_fd, m_headAtOpen.data(), size_t(head), 0) != head)
            m_headAtOpen.clear();
    }
    opened();
    return {};
}

ResultOutput::Refusal ResultOutput::lockedOpen(const QString &shown)
{
    const QByteArray name = QFile::encodeName(m_path);
    // A run that puts its file in order at the end moves a new file over the name, and lets go
    // of its lock after that: a lock taken on the old file in between is taken again on the new.
    for (int tries = 0; tries < 10; ++tries) {
        m_fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
        if (m_fd < 0) {
            const int error = errno;
            return {BatchTexts::cannotWrite(shown, FileAccess::failureReason(m_path, error, true)),
                    ExitStatus::IoFailure};
        }
        struct stat opened = {};
        if (::fstat(m_fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(m_fd);
            m_fd = -1;
            return {BatchTexts::cannotWrite(shown, u"这不是普通文件，而是设备或管道"_s),
                    ExitStatus::IoFailure};
        }
        // Two runs writing one file would mix their rows and both write a header. A file
        // system without locks (some network shares) is written all the same.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(m_fd);
            m_fd = -1;
            return {BatchTexts::outputInUse(shown), ExitStatus::UsageError};
        }
        struct stat named = {};
        if (::stat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            return {};
        ::close(m_fd);
        m_fd = -1;
    }
    return {BatchTexts::outputInUse(shown), ExitStatus::UsageError};
}

ResultOutput::Refusal ResultOutput::openPipe(const QString &path, const QString &shown)
{
    // Write only: a writer that also reads would keep its own pipe open and never see its
    // reader go. Like a shell's redirection, this waits for a reader to come.
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return {BatchTexts::cannotWrite(shown, FileAccess::reasonForError(errno, true)),
                ExitStatus::IoFailure};
    }
    m_fd = fd;
    m_ownsFd = true;
    m_shown = shown;
    if (readerHasGone(m_fd)) {
        return {BatchTexts::cannotWrite(shown, u"管道另一端的程序已经退出"_s),
                ExitStatus::IoFailure};
    }
    opened();
    return {};
}

ResultOutput::Refusal ResultOutput::openStandardOutput()
{
    if (StandardStreams::wasClosedAtStart(STDOUT_FILENO) || ::fcntl(STDOUT_FILENO, F_GETFL) < 0)
        return {BatchTexts::cannotWrite(BatchTexts::standardOutput, u"标准输出已关闭"_s),
                ExitStatus::IoFailure};
    if (readerHasGone(STDOUT_FILENO)) {
        return {BatchTexts::cannotWrite(BatchTexts::standardOutput, u"管道另一端的程序已经退出"_s),
                ExitStatus::IoFailure};
    }
    m_fd = STDOUT_FILENO;
    opened();
    return {};
}

qint64 ResultOutput::writeData(const char *data, qint64 size)
{
    if (failed())
        return -1;
    m_pending.append(data, qsizetype(size));
    m_boundaries.push_back(m_pending.size());
    ++m_piecesTaken;
    return size;
}

bool ResultOutput::flushIfFull()
{
    // Whoever reads standard output gets each row as it comes; a file, in pieces.
    return isFile() && m_pending.size() < kPieceBytes ? !failed() : flush();
}

bool ResultOutput::flush()
{
    if (failed() || m_fd < 0)
        return false;
    QByteArrayView rest(m_pending);
    while (!rest.isEmpty()) {
        const ssize_t put = ::write(m_fd, rest.data(), size_t(rest.size()));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            // The whole records that got in stay; the rest of the file goes.
            const qsizetype written = m_pending.size() - rest.size();
            qsizetype whole = 0;
            for (qsizetype boundary : m_boundaries) {
                if (boundary <= written) {
                    whole = boundary;
                    ++m_piecesDelivered;
                }
            }
            m_goodLength += whole;
            fail(put < 0 ? errno : ENOSPC);
            return false;
        }
        rest = rest.sliced(put);
    }
    m_goodLength += m_pending.size();
    m_piecesDelivered += qint64(m_boundaries.size());
    m_pending.clear();
    m_boundaries.clear();
    return true;
}

bool ResultOutput::sync()
{
    if (!flush())
        return false;
    if (!isFile()) {
        if (readerHasGone(m_fd)) {
            fail(EPIPE);
            return false;
        }
        return true;
    }
    if (::fdatasync(m_fd) != 0 && errno != EINVAL) {
        fail(errno);
        return false;
    }
    // Writing on into a file that no longer has a name would lose everything.
    struct stat now = {};
    if (::stat(QFile::encodeName(m_path).constData(), &now) != 0 || now.st_dev != m_device ||
        now.st_ino != m_inode) {
        m_error = BatchTexts::cannotWrite(what(), u"文件或它所在的文件夹已被删除或移走"_s);
        setErrorString(m_error);
        return false;
    }
    return true;
}

void ResultOutput::fail(int errorCode)
{
    if (errorCode == EPIPE) {
        m_readerGone = true;
        m_error = BatchTexts::cannotWrite(what(), u"管道另一端的程序已经退出"_s);
    } else {
        m_error = BatchTexts::cannotWrite(
            what(), isFile() ? FileAccess::failureReason(m_path, errorCode, true)
                             : FileAccess::reasonForError(errorCode, true));
    }
    setErrorString(m_error);
    m_pending.clear();
    m_boundaries.clear();
    // What the failed write left of a record goes again: the file ends after a whole one.
    if (isFile() && ::ftruncate(m_fd, m_goodLength) != 0)
        m_error += u"（文件末尾可能留有半条记录，下次 --resume 时会去掉）"_s;
}

bool ResultOutput::cutTo(qint64 length)
{
    if (!isFile() || length >= m_sizeAtOpen)
        return true;
    if (::ftruncate(m_fd, length) != 0) {
        fail(errno);
        return false;
    }
    m_sizeAtOpen = m_goodLength = length;
    m_tailAtOpen.clear();
    return true;
}

bool ResultOutput::closeOutput()
{
    if (m_fd < 0)
        return !failed();
    const bool synced = sync();
    if (isFile() && m_lockFd < 0) {
        // The lock stays until the file is put in order and the run is over.
        m_lockFd = m_fd;
    } else if (m_ownsFd) {
        // A pipe's reader sees its end only when it is closed.
        ::close(m_fd);
    }
    m_fd = -1;
    QIODevice::close();
    return synced;
}
