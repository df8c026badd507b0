#include "domains/ImportReader.h"

#include "platform/AnsiText.h"
#include "platform/FileAccess.h"
#include "platform/SystemMemory.h"

#include <QStringDecoder>

#include <algorithm>

#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighBits = 0x8080808080808080ULL;

// The high bit of every zero byte of word, and perhaps of bytes above the lowest zero one: the
// lowest flag is always right, and the search needs no other.
constexpr quint64 zeroBytes(quint64 word)
{
    return (word - kOnes) & ~word & kHighBits;
}

// The first CR or LF from at on, or end. Whether a byte beyond ASCII was among the bytes looked
// at (a few past the line end perhaps, never past end) is or-ed into seen as a nonzero value.
// Lines are short and mostly ASCII, so sixteen or eight bytes are looked at a time.
inline const char *lineEndFrom(const char *at, const char *end, quint64 &seen)
{
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - at >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        seen |= static_cast<unsigned>(_mm_movemask_epi8(bytes));
        const auto lineEnds = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        if (lineEnds)
            return at + std::countr_zero(lineEnds);
        at += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        while (end - at >= 8) {
            quint64 word;
            std::memcpy(&word, at, sizeof word);
            seen |= word & kHighBits;
            const quint64 lineEnds =
                zeroBytes(word ^ (kOnes * '\r')) | zeroBytes(word ^ (kOnes * '\n'));
            if (lineEnds)
                return at + std::countr_zero(lineEnds) / 8;
            at += 8;
        }
    }
    for (; at != end; ++at) {
        if (*at == '\r' || *at == '\n')
            return at;
        seen |= static_cast<unsigned char>(*at) & 0x80;
    }
    return at;
}

// Past the line end at `at` (CR LF, CR or LF), or end.
inline const char *skipLineEnd(const char *at, const char *end)
{
    if (at == end)
        return at;
    return *at++ == '\r' && at != end && *at == '\n' ? at + 1 : at;
}

struct LineScan
{
    qsizetype lines = 0;
    // Only when the scan was asked to check: valid UTF-8 throughout, and a character of more
    // than one byte somewhere.
    bool validUtf8 = true;
    bool beyondAscii = false;
};

// One walk over the bytes that counts the lines and, when checkUtf8 is set, tells whether they
// are valid UTF-8. CR and LF are never part of a longer UTF-8 sequence, so the text is valid
// when each line is, and only a line with a byte beyond ASCII needs Qt's validator. The walk
// stops at the first line that is not valid; its count is then of no use.
LineScan scanLines(QByteArrayView bytes, bool checkUtf8)
{
    LineScan scan;
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
#ifdef __SSE2__
    // While the bytes are ASCII (or need no check), the line ends are counted sixteen bytes at
    // a time with no branch per line: every CR, and every LF that does not follow a CR. Each
    // byte's count is kept in its own lane and the lanes are added up before one can overflow.
    const char *const begin = at;
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const auto addLanes = [&](__m128i &lanes) {
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        scan.lines += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
        lanes = zero;
    };
    __m128i lanes = zero;
    int chunksInLanes = 0;
    while (end - at >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        if (checkUtf8 && _mm_movemask_epi8(chunk) != 0)
            break;
        const __m128i before = at == begin
                                   ? _mm_slli_si128(chunk, 1)
                                   : _mm_loadu_si128(reinterpret_cast<const __m128i *>(at - 1));
        const __m128i lineEnds =
            _mm_or_si128(_mm_cmpeq_epi8(chunk, cr),
                         _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(chunk, lf)));
        lanes = _mm_sub_epi8(lanes, lineEnds);
        if (++chunksInLanes == 255) {
            addLanes(lanes);
            chunksInLanes = 0;
        }
        at += 16;
    }
    addLanes(lanes);
    // The line walk below goes on from here, perhaps in the middle of a line: it counts the
    // line end it finds first, which the count above has not.
    if (at != begin && at != end && at[-1] == '\r' && *at == '\n')
        ++at;
    if (at == end && at != begin && at[-1] != '\r' && at[-1] != '\n')
        ++scan.lines;
#endif
    while (at != end) {
        quint64 seen = 0;
        const char *const lineEnd = lineEndFrom(at, end, seen);
        if (checkUtf8 && seen != 0) {
            scan.beyondAscii = true;
            if (!QByteArrayView(at, lineEnd).isValidUtf8()) {
                scan.validUtf8 = false;
                return scan;
            }
        }
        ++scan.lines;
        at = skipLineEnd(lineEnd, end);
    }
    return scan;
}

} // namespace

// Every CR ends one line, and every LF that does not follow a CR; text after the last line
// end is one more line.
ImportLines::ImportLines(QByteArrayView utf8) : m_text(utf8), m_count(scanLines(utf8, false).lines)
{
}

void ImportLines::const_iterator::findLineEnd()
{
    quint64 seen = 0;
    m_lineEnd = lineEndFrom(m_start, m_end, seen);
}

ImportLines::const_iterator &ImportLines::const_iterator::operator++()
{
    m_start = skipLineEnd(m_lineEnd, m_end);
    findLineEnd();
    return *this;
}

QList<QByteArrayView> importLines(QByteArrayView utf8)
{
    return ImportLines(utf8).toList();
}

qint64 importMemoryBudget()
{
    const qint64 available = SystemMemory::available();
    return available < 0 ? -1 : available - available / 8;
}

ImportFile readImportFile(const QString &path, TextEncoding encoding)
{
    ImportFile result;
    const qint64 budget = importMemoryBudget();
    FileAccess::FileBytes file =
        FileAccess::readWholeFile(path, budget < 0 ? -1 : budget / kImportBytesPerFileByte);
    if (!file.ok()) {
        result.error = file.error;
        return result;
    }
    return decodeImportFile(std::move(file.bytes), encoding);
}

bool holdsUtf8Characters(QByteArrayView bytes)
{
    const LineScan scan = scanLines(bytes, true);
    return scan.validUtf8 && scan.beyondAscii;
}

namespace {

QByteArray reencoded(QStringDecoder::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(bytes);
    return text.toUtf8();
}

// The text of a file that is not taken byte for byte as it is.
QByteArray utf8Of(const QByteArray &file, TextEncoding encoding)
{
    const QByteArrayView bytes(file);
    // A byte-order mark says what the file is, and is no part of its text.
    if (encoding != TextEncoding::Gbk && bytes.startsWith("\xef\xbb\xbf"))
        return reencoded(QStringDecoder::Utf8, bytes.sliced(3));
    if (encoding == TextEncoding::Auto && bytes.startsWith("\xff\xfe"))
        return reencoded(QStringDecoder::Utf16LE, bytes.sliced(2));
    if (encoding == TextEncoding::Auto && bytes.startsWith("\xfe\xff"))
        return reencoded(QStringDecoder::Utf16BE, bytes.sliced(2));
    // A file said to be UTF-8 has its broken characters replaced, one by one.
    if (encoding == TextEncoding::Utf8)
        return reencoded(QStringDecoder::Utf8, bytes);
    return AnsiText::decodeToUtf8(file);
}

// The lines beyond ASCII that are valid UTF-8, and those that are not.
struct Mixture
{
    qsizetype utf8Lines = 0;
    qsizetype otherLines = 0;
};

template<typename Each> void forEachLine(QByteArrayView bytes, Each each)
{
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    for (qsizetype number = 1; at != end; ++number) {
        quint64 seen = 0;
        const char *const lineEnd = lineEndFrom(at, end, seen);
        const char *const next = skipLineEnd(lineEnd, end);
        // The walk may have looked a few bytes past the line end: only the line's own count.
        const QByteArrayView line(at, lineEnd);
        const bool beyondAscii = seen != 0 && std::any_of(line.begin(), line.end(),
                                                          [](char c) { return (c & 0x80) != 0; });
        each(number, line, QByteArrayView(lineEnd, next), beyondAscii);
        at = next;
    }
}

Mixture mixtureOf(QByteArrayView bytes)
{
    Mixture mixture;
    forEachLine(bytes, [&](qsizetype, QByteArrayView line, QByteArrayView, bool beyondAscii) {
        if (beyondAscii)
            ++(line.isValidUtf8() ? mixture.utf8Lines : mixture.otherLines);
    });
    return mixture;
}

// Each line in UTF-8 as it is, or from code page 936 when it is not valid UTF-8.
void decodeLineByLine(QByteArrayView bytes, ImportFile &result)
{
    QByteArray utf8;
    utf8.reserve(bytes.size() + bytes.size() / 4);
    forEachLine(bytes, [&](qsizetype number, QByteArrayView line, QByteArrayView lineEnd,
                           bool beyondAscii) {
        if (beyondAscii && !line.isValidUtf8()) {
            utf8.append(AnsiText::decodeToUtf8(line.toByteArray()));
            if (result.codePageLines.size() < kCodePageLinesKept)
                result.codePageLines.append(number);
            ++result.codePageLineCount;
        } else {
            utf8.append(line);
        }
        utf8.append(lineEnd);
    });
    result.utf8 = std::move(utf8);
}

bool startsWithMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xef\xbb\xbf") || bytes.startsWith("\xff\xfe") ||
           bytes.startsWith("\xfe\xff");
}

} // namespace

ImportFile decodeImportFile(QByteArray bytes, TextEncoding encoding)
{
    ImportFile result;
    if (encoding == TextEncoding::Auto && !startsWithMark(bytes)) {
        // Valid UTF-8 is taken as it is, and so is ASCII, which code page 936 leaves alone:
        // the common file is walked once and never copied.
        const LineScan scan = scanLines(bytes, true);
        if (scan.validUtf8) {
            result.utf8 = std::move(bytes);
            result.lines = ImportLines(result.utf8, scan.lines);
            return result;
        }
        const Mixture mixture = mixtureOf(bytes);
        if (mixture.utf8Lines > mixture.otherLines) {
            decodeLineByLine(bytes, result);
            bytes = QByteArray();
            result.lines = ImportLines(result.utf8);
            return result;
        }
    }
    result.utf8 = utf8Of(bytes, encoding);
    bytes = QByteArray();
    result.lines = ImportLines(result.utf8);
    return result;
}
