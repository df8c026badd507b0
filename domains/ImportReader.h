#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstddef>

// The lines of an import file, in UTF-8. A line ends at CR LF, at a lone CR or at a lone LF, so
// that lists written on Windows, old Macs and Linux read alike. A line end at the very end
// closes the last line and starts no new one. Everything else (blanks, tabs, "----") stays in
// the line as it is.
// The lines are views into the text, found as they are walked: a million lines cost neither a
// million strings nor a list of them.
struct ImportFile;
enum class TextEncoding;
class ImportLines
{
public:
    using value_type = QByteArrayView;

    class const_iterator
    {
    public:
        using value_type = QByteArrayView;
        using difference_type = std::ptrdiff_t;

        const_iterator() = default;
        const_iterator(const char *start, const char *end) : m_start(start), m_end(end)
        {
            findLineEnd();
        }
        QByteArrayView operator*() const { return QByteArrayView(m_start, m_lineEnd); }
        const_iterator &operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_start == other.m_start; }

    private:
        void findLineEnd();

        const char *m_start = nullptr;
        const char *m_end = nullptr;
        const char *m_lineEnd = nullptr;
    };

    ImportLines() = default;
    explicit ImportLines(QByteArrayView utf8);

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // The bytes of the text, line ends included: what the lines hold at most.
    qsizetype textSize() const { return m_text.size(); }
    const_iterator begin() const { return const_iterator(m_text.begin(), m_text.end()); }
    const_iterator end() const { return const_iterator(m_text.end(), m_text.end()); }
    QList<QByteArrayView> toList() const { return QList<QByteArrayView>(begin(), end()); }

private:
    // The reader counts the lines in the same walk that tells UTF-8 from code page 936.
    friend ImportFile decodeImportFile(QByteArray bytes, TextEncoding encoding);
    ImportLines(QByteArrayView utf8, qsizetype count) : m_text(utf8), m_count(count) {}

    QByteArrayView m_text;
    qsizetype m_count = 0;
};

QList<QByteArrayView> importLines(QByteArrayView utf8);

// The rows an import file gives, or a Chinese sentence saying why the file could not be read.
// The file is read whole before anything is returned, so a failed read never yields half a list.
// The lines point into utf8, so the value moves but is never copied.
struct ImportFile
{
    QByteArray utf8;
    ImportLines lines;
    QString error;
    // A list mostly in UTF-8 whose other lines beyond ASCII were read in code page 936: how
    // many, and the first few of their line numbers (1-based), so that someone can be told.
    qsizetype codePageLineCount = 0;
    QList<qsizetype> codePageLines;

    ImportFile() = default;
    ImportFile(ImportFile &&) noexcept = default;
    ImportFile &operator=(ImportFile &&) noexcept = default;
    ImportFile(const ImportFile &) = delete;
    ImportFile &operator=(const ImportFile &) = delete;

    bool ok() const { return error.isEmpty(); }
};

// What an import holds at most, per byte of the file, before its rows are built: the file's
// bytes, their UTF-8 (half as many again for Chinese text) and, to come, the rows' own copy
// of that text. A file that this many times over does not fit in the memory budget is refused
// before it is read.
inline constexpr qint64 kImportBytesPerFileByte = 4;

// The memory an import may take now, in bytes: what the system and the process's limits allow,
// less an eighth kept for the rest of the program. -1 when unknown.
qint64 importMemoryBudget();

// How the bytes of an import file are read. Auto: a byte-order mark (UTF-8, UTF-16 LE or BE)
// decides, and is not part of the text; without one, a file that is valid UTF-8 and holds a
// character of more than one byte is UTF-8. A file whose lines beyond ASCII are mostly valid
// UTF-8, but not all, is read line by line: those lines as UTF-8, the others in code page 936
// (and named in codePageLines). Every other file is code page 936, byte for byte: a line of it
// can be valid UTF-8 by chance, so the majority decides, never one line. Gbk and Utf8 say what the
// file is, whatever it looks like (a UTF-8 mark is still dropped for Utf8).
enum class TextEncoding { Auto, Gbk, Utf8 };

// How many first line numbers ImportFile::codePageLines keeps.
inline constexpr qsizetype kCodePageLinesKept = 5;

// Whether bytes are valid UTF-8 holding at least one character of more than one byte.
bool holdsUtf8Characters(QByteArrayView bytes);

// Reads and decodes the file. A file too large for the memory budget is refused (in error)
// before anything is read.
ImportFile readImportFile(const QString &path, TextEncoding encoding = TextEncoding::Auto);
// The rows the bytes of an import file give, however they were read.
ImportFile decodeImportFile(QByteArray bytes, TextEncoding encoding = TextEncoding::Auto);
