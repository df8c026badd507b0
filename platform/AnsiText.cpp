#include "platform/AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

namespace {
constexpr const char kCodec[] = "GB18030";
// Code page 936 writes the euro sign as this one byte; GB18030 has a two-byte code for it that
// code page 936 readers do not know.
constexpr unsigned char kEuroByte = 0x80;
constexpr char16_t kEuro = 0x20ac;
// A huge file is turned into text this many bytes at a time, so its UTF-16 is never held whole.
constexpr qsizetype kSliceBytes = qsizetype(1) << 20;

// Qt builds without ICU (common on Windows) know no GB18030; there the system's own ANSI code
// page is what the user's other programs read and write, so it takes its place.
QStringDecoder makeDecoder()
{
    QStringDecoder decoder(kCodec);
    return decoder.isValid() ? std::move(decoder) : QStringDecoder(QStringConverter::System);
}

QStringEncoder makeEncoder()
{
    QStringEncoder encoder(kCodec);
    return encoder.isValid() ? std::move(encoder) : QStringEncoder(QStringConverter::System);
}

// The length of the leading run of bytes below 0x80, a word at a time.
qsizetype asciiPrefixLength(QByteArrayView bytes)
{
    const char *const begin = bytes.data();
    const char *const end = begin + bytes.size();
    const char *p = begin;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (p != end && static_cast<unsigned char>(*p) < 0x80)
        ++p;
    return p - begin;
}

bool inRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// The bytes of the character that starts at p: one for ASCII, 0x80 and bytes that start
// nothing, two or four for GB18030's multi-byte forms. A broken sequence counts its first
// byte only, so the walk goes on at the next one.
qsizetype characterLength(const unsigned char *p, const unsigned char *end)
{
    if (!inRange(*p, 0x81, 0xfe) || end - p < 2)
        return 1;
    if (inRange(p[1], 0x30, 0x39))
        return end - p >= 4 && inRange(p[2], 0x81, 0xfe) && inRange(p[3], 0x30, 0x39) ? 4 : 1;
    return inRange(p[1], 0x40, 0xfe) && p[1] != 0x7f ? 2 : 1;
}

// The next byte 0x80 that starts a character, the euro sign of code page 936, or end. Where
// a 0x80 is the second byte of a double-byte character it is not one, and only walking the
// characters from a known start tells the two apart; boundary is such a start and moves on as
// the characters are walked. Text without any 0x80 byte is not walked at all.
const unsigned char *nextEuro(const unsigned char *&boundary, const unsigned char *end)
{
    for (;;) {
        const auto *found =
            static_cast<const unsigned char *>(std::memchr(boundary, kEuroByte, end - boundary));
        if (!found)
            return end;
        while (boundary < found) {
            if (*boundary < 0x80) {
                boundary += asciiPrefixLength(QByteArrayView(boundary, found));
                continue;
            }
            boundary += characterLength(boundary, end);
        }
        if (boundary == found)
            return found;
    }
}

// What the decoder holds back of a character that its input ended in the middle of, as
// U+FFFD. Line ends push it out; they are taken off again (held-back bytes never decode to CR).
QString heldBack(QStringDecoder &decoder)
{
    QString tail = decoder.decode(QByteArrayView("\r\r\r\r\r\r\r\r"));
    while (tail.endsWith(u'\r'))
        tail.chop(1);
    return tail;
}

// Decodes bytes piece by piece, handing each piece of text to take in order.
template<class Take> void decodePieces(QByteArrayView bytes, Take &&take)
{
    if (bytes.isEmpty())
        return;
    QStringDecoder decoder = makeDecoder();
    const auto *start = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = start + bytes.size();
    const unsigned char *boundary = start;
    for (;;) {
        const unsigned char *euro = nextEuro(boundary, end);
        for (const unsigned char *slice = start; slice < euro;) {
            const unsigned char *sliceEnd = euro - slice > kSliceBytes ? slice + kSliceBytes : euro;
            const QString piece = decoder.decode(QByteArrayView(slice, sliceEnd));
            take(QStringView(piece));
            slice = sliceEnd;
        }
        const QString tail = heldBack(decoder);
        take(QStringView(tail));
        if (euro == end)
            return;
        take(QStringView(&kEuro, 1));
        start = boundary = euro + 1;
    }
}

} // namespace

namespace AnsiText {

QString decode(QByteArrayView bytes)
{
    // Until the first byte of 0x80 or above no multi-byte character has begun, so those bytes
    // are ASCII characters. Domain lists usually are ASCII throughout, and widening them
    // directly is many times faster than the general converter.
    const qsizetype ascii = asciiPrefixLength(bytes);
    QString text = QString::fromLatin1(bytes.first(ascii));
    decodePieces(bytes.sliced(ascii), [&text](QStringView piece) { text += piece; });
    return text;
}

QByteArray decodeToUtf8(const QByteArray &bytes)
{
    // ASCII is the same in both, so only what follows the first other byte is converted.
    const qsizetype ascii = asciiPrefixLength(bytes);
    if (ascii == bytes.size())
        return bytes;
    // Chinese text takes three bytes in UTF-8 for two here.
    QByteArray utf8;
    utf8.reserve(ascii + (bytes.size() - ascii) / 2 * 3 + 16);
    utf8.append(bytes.first(ascii));
    QStringEncoder encoder(QStringConverter::Utf8);
    decodePieces(QByteArrayView(bytes).sliced(ascii), [&](QStringView piece) {
        const qsizetype old = utf8.size();
        utf8.resize(old + piece.size() * 3);
        utf8.truncate(encoder.appendToBuffer(utf8.data() + old, piece) - utf8.constData());
    });
    return utf8;
}

void appendEncoded(QStringView text, QByteArray &out)
{
    QStringEncoder encoder = makeEncoder();
    for (;;) {
        const qsizetype euro = text.indexOf(QChar(kEuro));
        const QStringView part = euro < 0 ? text : text.first(euro);
        qsizetype old = out.size();
        out.resize(old + encoder.requiredSpace(part.size()));
        out.truncate(encoder.appendToBuffer(out.data() + old, part) - out.constData());
        if (euro < 0)
            return;
        // A lone high surrogate in front of the euro sign must not wait for a partner.
        if (!part.isEmpty() && part.back().isHighSurrogate()) {
            old = out.size();
            out.resize(old + encoder.requiredSpace(1));
            out.truncate(encoder.appendToBuffer(out.data() + old, u"\r") - out.constData() - 1);
        }
        out.append(char(kEuroByte));
        text = text.sliced(euro + 1);
    }
}

QByteArray encode(QStringView text)
{
    QByteArray bytes;
    appendEncoded(text, bytes);
    return bytes;
}

} // namespace AnsiText
