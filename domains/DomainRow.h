#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// Column keys of a domain row, in display order.
enum class Column { bh = 0, ym = 1, bei = 2, zt = 3 };

inline constexpr int kColumnCount = 4;

// One row of the domain list: the domain, its registration number (or verdict) and the query
// status. The row number is not stored; it is the row's position in the list.
//
// The three cells share one block holding their UTF-8 bytes behind their lengths, so a row
// costs one pointer plus one small block: a million rows fit in well under 100 MB. A row's
// block is its own heap allocation, or, for the rows of an import, a piece of storage that the
// list owns and frees as a whole (the row then never frees it).
class DomainRow
{
public:
    DomainRow() = default;
    explicit DomainRow(QStringView domain);
    // A row from a domain already in UTF-8; the bytes must be valid UTF-8.
    static DomainRow fromUtf8(QByteArrayView domain);

    // The bytes a row of this domain takes when placed in storage of its list: an even number,
    // so that rows placed one after another keep even addresses.
    static qsizetype placedSize(QByteArrayView domain);
    // What `rows` rows whose domains have textBytes bytes in all take at most when placed, known
    // without looking at each: an import sizes its storage from this before its one walk.
    static qsizetype placedSizeAtMost(qsizetype rows, qsizetype textBytes);
    // A row whose block is written at `at` (placedSize(domain) bytes at an even address) in
    // storage that outlives the row and that the row never frees; `at` is moved past the
    // block. Writing a cell later moves the row into a block of its own.
    static DomainRow placedAt(char *&at, QByteArrayView domain);

    ~DomainRow()
    {
        // Inline, for the many rows that have moved away or were placed and own no block.
        if (m_bits != 0 && !(m_bits & kPlaced))
            release();
    }
    DomainRow(DomainRow &&other) noexcept : m_bits(other.m_bits) { other.m_bits = 0; }
    DomainRow &operator=(DomainRow &&other) noexcept;
    DomainRow(const DomainRow &other);
    DomainRow &operator=(const DomainRow &other);

    // The text of a cell; Column::bh has no text of its own and reads as empty.
    QString text(Column column) const;
    // The first characters of a cell, at most maxChars of them, read without decoding the rest:
    // what a list cell can show of a text of any length.
    QString textStart(Column column, qsizetype maxChars) const;
    void setText(Column column, QStringView text);
    // The cell as it is kept, in UTF-8, for readers that walk a million rows.
    QByteArrayView utf8(Column column) const;

    // Removes rows[index], the rows behind it moving up one place. A row is one word, so they
    // move as plain words: removing from the middle of a million rows is one memmove, not half
    // a million move-assignments.
    static void removeAt(std::vector<DomainRow> &rows, std::size_t index);

private:
    // The block starts with the three cells' byte lengths, each in 7-bit groups (low group
    // first, high bit set on all but the last), followed by the cells' UTF-8 bytes.
    static qsizetype readLength(const char *&p);
    static char *writeLength(char *out, qsizetype length);

    static int slot(Column column);
    static qsizetype headerSize(QByteArrayView domain);
    QByteArrayView bytes(int slot) const;
    void rebuild(const QByteArrayView (&cells)[3]);
    void release();
    const char *block() const { return reinterpret_cast<const char *>(m_bits & ~kPlaced); }

    // The block's address, with the low bit set when the block is placed in its list's storage
    // (blocks of both kinds start at even addresses).
    static constexpr std::uintptr_t kPlaced = 1;
    std::uintptr_t m_bits = 0;
};
