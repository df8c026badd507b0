#include "FormHelpers.h"

#include "domains/DomainListModel.h"
#include "window/Form1.h"
#include "window/ListView.h"
#include "window/StatusBar.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The lines a file holds, counted on its bytes: every CR ends a line (with an LF right after
// it belonging to that line end), and a last line without a line end counts too. No GB18030
// character has a CR or LF byte inside it, so the decoded text must give the same count.
int linesByBytes(const QByteArray &bytes)
{
    int lines = 0;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        ++lines;
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    return lines + (lineStart < bytes.size() ? 1 : 0);
}

// Comes to the rescue of a program that opened a FIFO and now waits on it for ever: after a
// generous time it keeps opening and closing both ends of the FIFO, taking whatever was
// written, so that every open, read and write of the program ends (a write with a broken
// pipe), the test fails on rescued() instead of hanging. A program that never waits on the
// FIFO never needs it.
class FifoRescue
{
public:
    explicit FifoRescue(const QString &path)
        : m_path(QFile::encodeName(path)), m_oldPipeHandler(std::signal(SIGPIPE, SIG_IGN)),
          m_thread([this] { watch(); })
    {
    }
    ~FifoRescue()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
        std::signal(SIGPIPE, m_oldPipeHandler);
    }
    bool rescued() const { return m_rescued; }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        auto wait = std::chrono::seconds(20);
        while (!m_done.wait_for(lock, wait, [this] { return m_finished; })) {
            m_rescued = true;
            wait = std::chrono::seconds(0);
            // Opened for reading and writing at once, a FIFO never blocks the opener.
            const int fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK);
            if (fd < 0)
                return;
            char buffer[4096];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::close(fd);
            m_done.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_finished; });
        }
    }

    QByteArray m_path;
    void (*m_oldPipeHandler)(int);
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::atomic<bool> m_rescued = false;
    std::thread m_thread;
};

// A file-size limit for this process, the way a disk that fills up refuses the rest of a
// write. The system's signal for it is ignored, so the write fails with an error instead.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

const QString kNotRegular = u"这不是普通文件，而是设备或管道"_s;

} // namespace

class TestHostileFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void importHugeSingleLine();
    void importOddContent_data();
    void importOddContent();
    void importFileRemovedAfterTheDialog();
    void notARegularFile_data();
    void notARegularFile();

    void exportToAFullDisk_data();
    void exportToAFullDisk();

private:
    // Imports the file at path through the window, with the list holding one row before.
    void importThroughWindow(const QString &path);

    std::unique_ptr<Form1> m_form;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestHostileFiles::init()
{
    m_form = std::make_unique<Form1>();
    showScripted(*m_form);
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHostileFiles::cleanup()
{
    m_form.reset();
    m_dir.reset();
}

void TestHostileFiles::importThroughWindow(const QString &path)
{
    m_form->model()->AppendRow(u"before.com");
    m_form->prompts().queueFile(path);
    QTest::mouseClick(m_form->Command1(2), Qt::LeftButton);
}

void TestHostileFiles::importHugeSingleLine()
{
    // 200 MB without a line end, written in pieces so the test itself never holds it whole.
    constexpr qsizetype kChunk = 1 << 20;
    constexpr int kChunks = 200;
    const QString path = m_dir->filePath(u"one-line.txt"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray chunk(kChunk, 'a');
        for (int i = 0; i < kChunks; ++i)
            QCOMPARE(file.write(chunk), kChunk);
        // The last characters are Chinese, to see the end of the file decoded as well.
        QCOMPARE(file.write("\xd6\xd0\xce\xc4"), qint64(4));
    }

    importThroughWindow(path);

    QCOMPARE(m_form->s1()->panelText(2), u"导入完毕，共导入2个域名。"_s);
    const DomainListModel &model = *m_form->model();
    QCOMPARE(model.count(), 2);
    const QString line = model.cell(2, Column::ym);
    QCOMPARE(line.size(), kChunk * kChunks + 2);
    QVERIFY(line.startsWith(u"aaaa"));
    QVERIFY(line.endsWith(u"a中文"));
    QCOMPARE(line.count(u'a'), kChunk * kChunks);
    QCOMPARE(model.cell(1, Column::ym), u"before.com"_s);
    // The window shows the row as it paints: only the start of the line is laid out.
    m_form->ListView1()->viewport()->repaint();
    QCOMPARE(model.data(model.index(1, 1)).toString(), line.left(1000));
}

void TestHostileFiles::importOddContent_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("CR bytes only") << QByteArray(100000, '\r');
    QTest::newRow("LF bytes only") << QByteArray(100000, '\n');
    QByteArray garbage(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(20240607);
    random.fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
    QTest::newRow("binary garbage") << garbage;
    QTest::newRow("NUL bytes with line ends") << QByteArray("\0\0\r\n\0\r", 6);
    QTest::newRow("lead bytes before every line end") << QByteArray("\x81\r\n\xfe\r\x84\x31\r");
}

void TestHostileFiles::importOddContent()
{
    QFETCH(QByteArray, bytes);
    const QString path = m_dir->filePath(u"odd.txt"_s);
    QVERIFY(writeFile(path, bytes));

    importThroughWindow(path);

    const int lines = linesByBytes(bytes);
    const DomainListModel &model = *m_form->model();
    QCOMPARE(model.count(), 1 + lines);
    QCOMPARE(m_form->s1()->panelText(2), u"导入完毕，共导入%1个域名。"_s.arg(1 + lines));
    for (int position = 2; position <= model.count(); ++position)
        QVERIFY(!model.cell(position, Column::ym).contains(u'\r') &&
                !model.cell(position, Column::ym).contains(u'\n'));
}

void TestHostileFiles::importFileRemovedAfterTheDialog()
{
    const QString path = m_dir->filePath(u"gone.txt"_s);
    QVERIFY(writeFile(path, "a.com\r\n"));
    m_form->prompts().queueFile(path);
    // The dialog has answered with the path; the file goes before the program reads it.
    QVERIFY(QFile::remove(path));
    m_form->model()->AppendRow(u"before.com");
    QTest::mouseClick(m_form->Command1(2), Qt::LeftButton);

    QCOMPARE(m_form->s1()->panelText(2),
             u"无法读取文件“"_s + QDir::toNativeSeparators(path) + u"”：文件不存在.."_s);
    QCOMPARE(m_form->model()->count(), 1);
}

void TestHostileFiles::notARegularFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("fifo");
    QTest::addColumn<bool>("exporting");

    QTest::newRow("import from a FIFO nobody writes to") << u"fifo"_s << true << false;
    QTest::newRow("export to a FIFO nobody reads from") << u"fifo"_s << true << true;
    // A device that never ends (/dev/zero) is refused the same way; it is left out here
    // because, read, it would fill the memory of the machine before the test could fail.
    if (QFile::exists(u"/dev/null"_s))
        QTest::newRow("import from /dev/null") << u"/dev/null"_s << false << false;
    if (QFile::exists(u"/dev/full"_s))
        QTest::newRow("export to /dev/full") << u"/dev/full"_s << false << true;
}

void TestHostileFiles::notARegularFile()
{
    QFETCH(QString, path);
    QFETCH(bool, fifo);
    QFETCH(bool, exporting);
    if (fifo) {
        path = m_dir->filePath(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    m_form->model()->AppendRow(u"a.com");

    {
        const FifoRescue rescue(path);
        m_form->prompts().queueFile(path);
        QTest::mouseClick(m_form->Command1(exporting ? 3 : 2), Qt::LeftButton);
        QVERIFY(!rescue.rescued());
    }

    const QString failed = exporting ? u"导出失败，无法打开文件“"_s : u"无法读取文件“"_s;
    QCOMPARE(m_form->s1()->panelText(2),
             failed + QDir::toNativeSeparators(path) + u"”："_s + kNotRegular + u".."_s);
    QCOMPARE(m_form->model()->count(), 1);
}

void TestHostileFiles::exportToAFullDisk_data()
{
    QTest::addColumn<QByteArray>("before");

    QTest::newRow("existing file") << QByteArray("earlier export\r\n");
    QTest::newRow("existing file without a final line end") << QByteArray("x.com----");
    QTest::newRow("new file") << QByteArray();
}

void TestHostileFiles::exportToAFullDisk()
{
    QFETCH(QByteArray, before);
    const QString path = m_dir->filePath(u"out.txt"_s);
    const bool existed = !before.isEmpty();
    if (existed)
        QVERIFY(writeFile(path, before));
    for (int i = 0; i < 1000; ++i)
        m_form->model()->AppendRow(u"example%1.com"_s.arg(i));
    QStringList panelTexts;
    connect(m_form->s1(), &StatusBar::panelTextChanged, this, [&](int index, const QString &text) {
        if (index == 2)
            panelTexts.append(text);
    });

    {
        // Room for the file as it is and a few more bytes: the system takes the first part of
        // the block and refuses the rest.
        const FileSizeLimit limit(rlim_t(before.size()) + 100);
        QVERIFY(limit.active());
        m_form->prompts().queueFile(path);
        QTest::mouseClick(m_form->Command1(3), Qt::LeftButton);
    }

    // The cause in Chinese, never the system's words.
    QCOMPARE(panelTexts, QStringList{u"导出失败，写入文件“"_s + QDir::toNativeSeparators(path) +
                                     u"”时出错：文件已达到系统允许的最大大小.."_s});
    QCOMPARE(QFile::exists(path), existed);
    if (existed)
        QCOMPARE(fileContents(path), before);
}

QTEST_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
