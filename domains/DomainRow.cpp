#include "domains/DomainRow.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Cells are short, so their UTF-8 is built on the stack and copied once into the row's block.
using Utf8Buffer = QVarLengthArray<char, 256>;

QByteArrayView toUtf8(QStringView text, Utf8Buffer &buffer)
{
    QStringEncoder encoder(QStringConverter::Utf8);
    buffer.resize(encoder.requiredSpace(text.size()));
    const char *end = encoder.appendToBuffer(buffer.data(), text);
    return QByteArrayView(buffer.data(), end);
}
} // namespace

DomainRow::DomainRow(QStringView domain)
{
    setText(Column::ym, domain);
}

DomainRow DomainRow::fromUtf8(QByteArrayView domain)
{
    DomainRow row;
    const QByteArrayView cells[3] = {domain, {}, {}};
    row.rebuild(cells);
    return row;
}

qsizetype DomainRow::headerSize(QByteArrayView domain)
{
    char lengths[3 * 10];
    char *end = writeLength(lengths, domain.size());
    end = writeLength(end, 0);
    end = writeLength(end, 0);
    return end - lengths;
}

qsizetype DomainRow::placedSize(QByteArrayView domain)
{
    if (domain.isEmpty())
        return 0;
    const qsizetype size = headerSize(domain) + domain.size();
    return size + (size & 1);
}

qsizetype DomainRow::placedSizeAtMost(qsizetype rows, qsizetype textBytes)
{
    // A domain of n bytes has a length of at most 1 + n / 128 bytes, and of ten at most, and
    // two more of zero; evening up adds one at most.
    return textBytes + 3 * rows + std::min(10 * rows, rows + textBytes / 128);
}

DomainRow DomainRow::placedAt(char *&at, QByteArrayView domain)
{
    DomainRow row;
    if (domain.isEmpty())
        return row;
    char *out = at;
    if (domain.size() < 0x80) {
        // The lengths of nearly every domain, written without the general loop.
        *out++ = static_cast<char>(domain.size());
        *out++ = 0;
        *out++ = 0;
    } else {
        out = writeLength(out, domain.size());
        out = writeLength(out, 0);
        out = writeLength(out, 0);
    }
    std::memcpy(out, domain.data(), domain.size());
    out += domain.size();
    row.m_bits = reinterpret_cast<std::uintptr_t>(at) | kPlaced;
    at = out + ((out - at) & 1);
    return row;
}

DomainRow &DomainRow::operator=(DomainRow &&other) noexcept
{
    if (this != &other) {
        release();
        m_bits = other.m_bits;
        other.m_bits = 0;
    }
    return *this;
}

void DomainRow::release()
{
    if (m_bits != 0 && !(m_bits & kPlaced))
        delete[] reinterpret_cast<char *>(m_bits);
    m_bits = 0;
}

static_assert(sizeof(DomainRow) == sizeof(std::uintptr_t));

void DomainRow::removeAt(std::vector<DomainRow> &rows, std::size_t index)
{
    rows[index].release();
    DomainRow *const first = rows.data() + index;
    DomainRow *const last = rows.data() + rows.size() - 1;
    for (DomainRow *row = first; row != last; ++row)
        row->m_bits = row[1].m_bits;
    // The last place's row has moved; it must not be released as it goes.
    last->m_bits = 0;
    rows.pop_back();
}

DomainRow::DomainRow(const DomainRow &other)
{
    *this = other;
}

DomainRow &DomainRow::operator=(const DomainRow &other)
{
    if (this != &other) {
        const QByteArrayView cells[3] = {other.bytes(0), other.bytes(1), other.bytes(2)};
        rebuild(cells);
    }
    return *this;
}

int DomainRow::slot(Column column)
{
    return static_cast<int>(column) - 1;
}

QByteArrayView DomainRow::bytes(int slot) const
{
    if (m_bits == 0)
        return {};
    const char *p = block();
    qsizetype length[3];
    for (qsizetype &l : length)
        l = readLength(p);
    for (int i = 0; i < slot; ++i)
        p += length[i];
    return QByteArrayView(p, length[slot]);
}

qsizetype DomainRow::readLength(const char *&p)
{
    quint64 value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return static_cast<qsizetype>(value);
    }
}

char *DomainRow::writeLength(char *out, qsizetype length)
{
    auto value = static_cast<quint64>(length);
    while (value >= 0x80) {
        *out++ = static_cast<char>((value & 0x7f) | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<char>(value);
    return out;
}

QString DomainRow::text(Column column) const
{
    // A cell may begin with U+FEFF (an imported line keeps its byte-order mark), and a plain
    // UTF-8 conversion would drop it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8(column));
}

QByteArrayView DomainRow::utf8(Column column) const
{
    return column == Column::bh ? QByteArrayView() : bytes(slot(column));
}

QString DomainRow::textStart(Column column, qsizetype maxChars) const
{
    if (column == Column::bh)
        return {};
    QByteArrayView utf8 = bytes(slot(column));
    // Every three bytes of UTF-8 hold at least one UTF-16 unit, so this is enough bytes.
    if (utf8.size() > maxChars * 3) {
        qsizetype end = maxChars * 3;
        // Cut in front of a character, not inside one.
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xc0) == 0x80)
            --end;
        utf8 = utf8.first(end);
    }
    QString text = QString::fromUtf8(utf8);
    if (text.size() > maxChars) {
        text.truncate(maxChars);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

void DomainRow::setText(Column column, QStringView text)
{
    if (column == Column::bh)
        return;
    Utf8Buffer buffer;
    QByteArrayView cells[3] = {bytes(0), bytes(1), bytes(2)};
    cells[slot(column)] = toUtf8(text, buffer);
    rebuild(cells);
}

void DomainRow::rebuild(const QByteArrayView (&cells)[3])
{
    const qsizetype total = cells[0].size() + cells[1].size() + cells[2].size();
    if (total == 0) {
        release();
        return;
    }
    // Each length takes one byte up to 127 bytes of text, so a short row stays one small
    // allocation; ten bytes hold any length.
    char lengths[3 * 10];
    char *lengthsEnd = lengths;
    for (const QByteArrayView &cell : cells)
        lengthsEnd = writeLength(lengthsEnd, cell.size());
    const qsizetype headerSize = lengthsEnd - lengths;

    // The new block is filled before the old one is released: the cells may point into it.
    std::unique_ptr<char[]> block(new char[headerSize + total]);
    std::memcpy(block.get(), lengths, headerSize);
    char *out = block.get() + headerSize;
    for (const QByteArrayView &cell : cells) {
        if (!cell.isEmpty())
            std::memcpy(out, cell.data(), cell.size());
        out += cell.size();
    }
    release();
    m_bits = reinterpret_cast<std::uintptr_t>(block.release());
}
