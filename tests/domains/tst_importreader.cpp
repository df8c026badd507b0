/*
 * Tests how domain import files are read: text is split into lines, the encoding of raw bytes is
 * detected, files are read from disk, and the lines are appended as rows of a DomainListModel.
 * plainReading restates the detection rules as slow, byte-at-a-time code.
 * sameRowsAsThePlainReading checks decodeImportFile and importInto against it on hand-made,
 * shifted and seeded random inputs. The other tests compare fixed inputs with expected lines,
 * check a caller-given encoding and the error for a folder, and check which lines of a mixed file
 * are taken as code page 936.
 */
#include "domains/DomainListModel.h"
#include "domains/ImportIntoList.h"
#include "domains/ImportReader.h"
#include "platform/AnsiText.h"

#include <QDir>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {
// Decodes each byte view as UTF-8 into a QString so that views can be compared with expected
// texts; an empty list gives an empty list.
QStringList texts(const QList<QByteArrayView> &lines)
{
    QStringList result;
    for (QByteArrayView line : lines) {
        // A new decoder for each line stops a cut or invalid sequence in one line from running
        // into the next. ConvertInitialBom turns a mark at the start of any line into U+FEFF
        // rather than dropping it, which the "mark kept" and "utf-8 mark twice" rows rely on.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        result.append(utf8.decode(line));
    }
    return result;
}

// The lines of bytes, split a byte at a time: CR LF, a lone CR or a lone LF ends a line, each
// line with the line end that follows it.
QList<std::pair<QByteArray, QByteArray>> plainLines(const QByteArray &bytes)
{
    QList<std::pair<QByteArray, QByteArray>> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        // A CR directly followed by LF is one two-byte end; any other CR or LF is a one-byte end,
        // so "a\n\rb" gives "a", an empty line, then "b".
        const qsizetype endLength =
            bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
        lines.append({bytes.mid(start, i - start), bytes.mid(i, endLength)});
        // Steps over the LF of a CR LF pair so that it is not taken as a second line end.
        i += endLength - 1;
        start = i + 1;
    }
    // Bytes after the last line end form a final line with an empty end; text that ends in a line
    // end adds no empty line.
    if (start < bytes.size())
        lines.append({bytes.mid(start), QByteArray()});
    return lines;
}

bool beyondAscii(QByteArrayView bytes)
{
    // Tests the high bit, so any byte from 0x80 up counts; pure ASCII returns false.
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
}

// The import's rules written out plainly, a byte at a time: a mark decides; else valid UTF-8
// holding a byte beyond ASCII is UTF-8; else, when most lines beyond ASCII are valid UTF-8, each
// line is UTF-8 or code page 936 by itself; else the whole is code page 936. CR LF, a lone CR or
// a lone LF ends a line.
QStringList plainReading(const QByteArray &bytes)
{
    // Decodes the bytes after a mark and re-encodes them as UTF-8, so every branch ends in one
    // UTF-8 buffer that the loop below splits.
    const auto reencoded = [](QStringDecoder::Encoding encoding, QByteArrayView from) {
        QStringDecoder decoder(encoding);
        return QString(decoder.decode(from)).toUtf8();
    };
    QByteArray utf8;
    // The three marks are checked before anything else and are dropped; the rest is decoded in the
    // encoding the mark names, whatever it holds.
    if (bytes.startsWith("\xef\xbb\xbf"))
        utf8 = reencoded(QStringDecoder::Utf8, QByteArrayView(bytes).sliced(3));
    else if (bytes.startsWith("\xff\xfe"))
        utf8 = reencoded(QStringDecoder::Utf16LE, QByteArrayView(bytes).sliced(2));
    else if (bytes.startsWith("\xfe\xff"))
        utf8 = reencoded(QStringDecoder::Utf16BE, QByteArrayView(bytes).sliced(2));
    else if (beyondAscii(bytes) && QByteArrayView(bytes).isValidUtf8())
        utf8 = bytes;
    else {
        int valid = 0;
        int other = 0;
        // Only lines that hold a byte beyond ASCII are counted, each one as valid UTF-8 or not;
        // pure ASCII lines count for neither side.
        for (const auto &[line, end] : plainLines(bytes)) {
            if (beyondAscii(line))
                ++(QByteArrayView(line).isValidUtf8() ? valid : other);
        }
        // A strict majority is needed, so one valid line against one invalid line is a tie and the
        // whole file is decoded as code page 936. Example: 2000 valid Chinese lines plus one
        // invalid last line gives 2000 > 1, so only that last line is decoded from code page 936.
        if (valid > other) {
            for (const auto &[line, end] : plainLines(bytes)) {
                const bool asIs = !beyondAscii(line) || QByteArrayView(line).isValidUtf8();
                // Each line carries its own end, so the rebuilt buffer keeps every CR and LF
                // exactly as it was in the file.
                utf8 += (asIs ? line : AnsiText::decodeToUtf8(line)) + end;
            }
        } else {
            utf8 = AnsiText::decodeToUtf8(bytes);
        }
    }

    // Splits the UTF-8 result by the same line-end rules as plainLines; the views point into utf8,
    // which lives until texts has copied them.
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '\r' && utf8[i] != '\n')
            continue;
        lines.append(QByteArrayView(utf8).sliced(start, i - start));
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Only a non-empty tail becomes a line, so "a\r" gives one line and an empty text gives none.
    if (start < utf8.size())
        lines.append(QByteArrayView(utf8).sliced(start));
    return texts(lines);
}
} // namespace

// Registers TextEncoding with the meta-type system so that saidEncoding_data can use it as a
// column type.
Q_DECLARE_METATYPE(TextEncoding)

class TestImportReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void fileLines_data();
    void fileLines();
    void unreadableFile();
    void saidEncoding_data();
    void saidEncoding();
    void sameRowsAsThePlainReading_data();
    void sameRowsAsThePlainReading();
    void mixedEncodingsByMajority_data();
    void mixedEncodingsByMajority();
};

void TestImportReader::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty text") << QString() << QStringList();
    QTest::newRow("one line, no line end") << u"a.com"_s << QStringList{u"a.com"_s};
    QTest::newRow("cr lf") << u"a.com\r\nb.com"_s << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("lone cr") << u"a.com\rb.com"_s << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("lone lf") << u"a.com\nb.com\n"_s << QStringList{u"a.com"_s, u"b.com"_s};
    // LF followed by CR is not a pair: each one ends a line, which leaves an empty line between
    // them.
    QTest::newRow("lf cr is two line ends")
        << u"a\n\rb"_s << QStringList{u"a"_s, QString(), u"b"_s};
    QTest::newRow("mixed line ends")
        << u"a\r\nb\nc\rd\n\ne"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, QString(), u"e"_s};
    QTest::newRow("one line end at the end")
        << u"a\r\nb\r\nc\r\n"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // The first trailing CR LF ends "c" and the second ends an empty line; nothing follows, so no
    // further line is made.
    QTest::newRow("two line ends at the end")
        << u"a\r\nb\r\nc\r\n\r\n"_s << QStringList{u"a"_s, u"b"_s, u"c"_s, QString()};
    QTest::newRow("lone cr at the end") << u"a\r"_s << QStringList{u"a"_s};
    QTest::newRow("only a line end") << u"\r\n"_s << QStringList{QString()};
    QTest::newRow("empty lines inside")
        << u"a\r\n\r\n\rb"_s << QStringList{u"a"_s, QString(), QString(), u"b"_s};
    // Lines are not trimmed, and a line holding only blanks or a tab is still a line.
    QTest::newRow("blanks and tabs kept")
        << u" a.com \r\n\t\r\n   "_s << QStringList{u" a.com "_s, u"\t"_s, u"   "_s};
    QTest::newRow("mark kept") << QString(QChar(0xfeff) + u"a.com\r\nb"_s)
                               << QStringList{QString(QChar(0xfeff) + u"a.com"_s), u"b"_s};
    // "----" stays inside its line, because lines split only at CR and LF.
    QTest::newRow("separator has no meaning")
        << u"a.com----京ICP备1号\r\n----\r\n"_s << QStringList{u"a.com----京ICP备1号"_s, u"----"_s};
}

void TestImportReader::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const QByteArray utf8 = text.toUtf8();
    // importLines works on UTF-8 bytes and returns views; texts turns them into strings for the
    // comparison.
    QCOMPARE(texts(importLines(utf8)), lines);
    // The count taken before the walk is the number of lines the walk finds: the rows are
    // inserted in one go of exactly that many.
    QCOMPARE(ImportLines(utf8).size(), lines.size());
    QCOMPARE(ImportLines(utf8).isEmpty(), lines.isEmpty());
}

void TestImportReader::fileLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty file") << QByteArray() << QStringList();
    // Bytes beyond ASCII that are not valid UTF-8 take the code page 936 route and come out as the
    // Chinese name.
    QTest::newRow("gbk chinese") << QByteArray("\xd6\xd0\xce\xc4.com\r\nexample.cn\r\n")
                                 << QStringList{u"中文.com"_s, u"example.cn"_s};
    // The mark is removed, so the first line compares equal to plain "a.com".
    QTest::newRow("utf-8 mark is dropped") << QByteArray("\xef\xbb\xbf"
                                                         "a.com\r\nb.com")
                                           << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("lf only file") << QByteArray("a.com\nb.com\n")
                                  << QStringList{u"a.com"_s, u"b.com"_s};
    QTest::newRow("utf-8 chinese without a mark")
        << u"中文域名.cn\nb.com\n"_s.toUtf8() << QStringList{u"中文域名.cn"_s, u"b.com"_s};
    QTest::newRow("utf-8 chinese with a mark")
        << QByteArray("\xef\xbb\xbf") + u"中文域名.cn\r\n"_s.toUtf8()
        << QStringList{u"中文域名.cn"_s};
    // The cast reads the char16_t literal as raw bytes; 2 * 12 bytes cover its 12 code units (two
    // Chinese characters, ".cn", CR, LF and "b.com") and leave out the terminating zero.
    QTest::newRow("utf-16 le with a mark")
        << QByteArray("\xff\xfe") +
               QByteArray(reinterpret_cast<const char *>(u"中文.cn\r\nb.com"), 2 * 12)
        << QStringList{u"中文.cn"_s, u"b.com"_s};
    QTest::newRow("utf-16 be with a mark")
        << QByteArray::fromHex("feff4e2d002e0063006e000a007a") << QStringList{u"中.cn"_s, u"z"_s};
    // Bytes that happen to be valid UTF-8 but hold no character beyond ASCII are the same in
    // both; bytes that are not valid UTF-8 are code page 936.
    QTest::newRow("gbk that is no utf-8") << QByteArray("\xc0\xfd.cn\n") << QStringList{u"例.cn"_s};
}

void TestImportReader::fileLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    // Each row writes its bytes to a fresh file in a temporary folder, which is removed when dir
    // goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"domains.txt"_s);
    QVERIFY(writeFile(path, bytes));

    // readImportFile reads from disk and detects the encoding itself; ok() must hold even for an
    // empty file.
    const ImportFile read = readImportFile(path);
    QVERIFY(read.ok());
    QCOMPARE(texts(read.lines.toList()), lines);
    QCOMPARE(read.lines.size(), lines.size());
}

void TestImportReader::unreadableFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder itself is passed as the path, so the read fails; the error must name that path in
    // native separators, and no lines may come back.
    const ImportFile read = readImportFile(dir.path());
    QVERIFY(!read.ok());
    QVERIFY(read.lines.isEmpty());
    QCOMPARE(read.error, u"无法读取文件“"_s + QDir::toNativeSeparators(dir.path()) +
                             u"”：这是一个文件夹，不是文件.."_s);
}

void TestImportReader::saidEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("line");

    const QByteArray utf8 = u"中文.cn"_s.toUtf8();
    // A caller-given encoding overrides detection: valid UTF-8 said to be GBK is decoded by
    // AnsiText::decode, not read as the Chinese text.
    QTest::newRow("utf-8 bytes said to be gbk")
        << utf8 << TextEncoding::Gbk << AnsiText::decode(utf8);
    QTest::newRow("gbk bytes said to be gbk")
        << QByteArray("\xc0\xfd.cn") << TextEncoding::Gbk << u"例.cn"_s;
    QTest::newRow("utf-8 said to be utf-8") << utf8 << TextEncoding::Utf8 << u"中文.cn"_s;
    // A leading UTF-8 mark is dropped even when the encoding is given.
    QTest::newRow("plain ascii said to be utf-8, mark dropped") << QByteArray("\xef\xbb\xbf"
                                                                              "a.cn")
                                                                << TextEncoding::Utf8 << u"a.cn"_s;
    // Each of the two bytes that are not valid UTF-8 becomes one replacement character, and the
    // ASCII after them is kept.
    QTest::newRow("gbk bytes said to be utf-8 keep the rest")
        << QByteArray("\xc0\xfd.cn") << TextEncoding::Utf8
        << QString(QString(2, QChar::ReplacementCharacter) + u".cn"_s);
}

void TestImportReader::saidEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, line);
    const ImportFile read = decodeImportFile(bytes, encoding);
    QCOMPARE(texts(read.lines.toList()), QStringList{line});
}

void TestImportReader::sameRowsAsThePlainReading_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray chinese = u"中文域名.cn"_s.toUtf8();
    QByteArray manyUtf8Lines;
    // 2000 lines of valid UTF-8, reused below. One bad line or cut character added at the end
    // leaves 2000 valid lines against one, so plainReading decodes only that last line from code
    // page 936.
    for (int i = 0; i < 2000; ++i)
        manyUtf8Lines += chinese + QByteArray::number(i) + "\r\n";

    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("only a line end") << QByteArray("\n");
    QTest::newRow("only empty lines") << QByteArray("\r\n\n\r\r\n\n\r");
    QTest::newRow("mixed line ends")
        << QByteArray("a.com\r\nb.com\nc.com\rd.com\n\ne.com\r\r\nf.com\n\r");
    QTest::newRow("final line without an end") << QByteArray("a.com\r\nb.com\r\nlast.com");
    QTest::newRow("cr lf split between two words") << QByteArray("1234567\r\nabcdefg\r\nz");
    QTest::newRow("cr as the very last byte") << QByteArray("abcdefgh12345678\r");
    // The length is given because the bytes hold NULs; 11 counts every byte up to the last LF, and
    // the NULs stay inside their lines.
    QTest::newRow("nul bytes in a line") << QByteArray("a\0b.com\r\n\0\n", 11);
    QTest::newRow("long line") << QByteArray(300, 'x') + "\r\n" + QByteArray(20000, 'y');
    QTest::newRow("utf-8 character split between two words")
        << "abcdef"_ba + chinese + "\r\nxyzuvw"_ba + chinese;
    QTest::newRow("utf-8 character of four bytes") << u"😀.cn\nb.cn\n"_s.toUtf8();
    QTest::newRow("many utf-8 lines") << manyUtf8Lines;
    QTest::newRow("invalid utf-8 late in a file") << manyUtf8Lines + "\xc0\xfd.cn\r\n";
    QTest::newRow("utf-8 cut off at the very end") << manyUtf8Lines + "\xe4\xb8";
    QTest::newRow("utf-8 cut off before a line end") << manyUtf8Lines + "\xe4\xb8\r\na.cn";
    QTest::newRow("utf-16 surrogate written as utf-8") << QByteArray("a.cn\n\xed\xa0\x80.cn\n");
    QTest::newRow("overlong utf-8") << QByteArray("a.cn\n\xc0\xaf.cn\n");
    QTest::newRow("gbk right after a line end in the same word")
        << QByteArray("ab\r\n\xd6\xd0.cn\r\nexample.cn");
    QTest::newRow("gbk in the last bytes, no line end") << QByteArray("a.com\nb.com\n\xd6\xd0");
    QTest::newRow("gbk euro sign") << QByteArray("\x80.cn\n");
    QTest::newRow("utf-8 mark") << "\xef\xbb\xbf"_ba + chinese + "\r\nb.com\n"_ba;
    // After the first mark is dropped, the second stays at the start of the first line and reaches
    // the comparison as U+FEFF.
    QTest::newRow("utf-8 mark twice") << "\xef\xbb\xbf\xef\xbb\xbf"
                                         "a.com\r\n"_ba;
    QTest::newRow("utf-8 mark before invalid utf-8") << QByteArray("\xef\xbb\xbf\xc0\xfd.cn\n");
    QTest::newRow("utf-8 mark alone") << QByteArray("\xef\xbb\xbf");
    QTest::newRow("mark in the middle of a line") << "a"_ba + "\xef\xbb\xbf"_ba + "b.cn\n"_ba;
    QTest::newRow("utf-16 le mark")
        << QByteArray("\xff\xfe") +
               QByteArray(reinterpret_cast<const char *>(u"中文.cn\r\nb.com\n\r"), 2 * 14);
    // Seven bytes: the mark, "a" and LF as little-endian code units, then a lone "b" byte with no
    // partner.
    QTest::newRow("utf-16 le of odd length") << QByteArray("\xff\xfe"
                                                           "a\0\n\0b",
                                                           7);
    QTest::newRow("utf-16 be mark") << QByteArray::fromHex("feff4e2d002e0063006e000d000a007a");

    // The rows from here put line ends and code page 936 characters just before, across and after
    // 16-byte boundaries.
    QTest::newRow("sixteen bytes without a line end") << QByteArray("abcdefgh12345678");
    QTest::newRow("thirty-two bytes ending in cr lf") << QByteArray(30, 'a') + "\r\n";
    QTest::newRow("cr lf across sixteen bytes, then gbk")
        << QByteArray(15, 'a') + "\r\n\xd6\xd0.cn" + QByteArray(20, 'b');
    QTest::newRow("cr lf across sixteen bytes, then utf-8")
        << QByteArray(15, 'a') + "\r\n" + chinese + "\r\n" + QByteArray(16, 'b');
    QTest::newRow("ten thousand line ends") << QByteArray(10000, '\n');
    QTest::newRow("ten thousand cr lf") << QByteArray("\r\n").repeated(10000);
    QTest::newRow("many short ascii lines") << QByteArray("a.cn\r\nb.cn\n\r").repeated(3000);
    QTest::newRow("gbk deep in a long line") << QByteArray(40, 'a') + "\xd6\xd0\r\nb";

    // Mixtures of the bytes that matter, from a fixed seed so that a failure comes back.
    QRandomGenerator random(20261213);
    // Lone CR and LF pieces let CR LF pairs form across pieces; "\xe4\xb8" is a UTF-8 character
    // cut off before its last byte.
    const QByteArray pieces[] = {"a", "b.cn", "\r", "\n", "\r\n", "\xd6\xd0", chinese, "\xe4\xb8"};
    for (int row = 0; row < 200; ++row) {
        QByteArray bytes;
        // bounded(1, 60) excludes its upper end, so each mixture has 1 to 59 pieces.
        const int count = random.bounded(1, 60);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random.bounded(int(std::size(pieces)))];
        QTest::addRow("mixture %d", row) << bytes;
    }

    // Every line end, and a character beyond ASCII, at every place in a word.
    const std::pair<const char *, const char *> lineEnds[] = {
        {"\r\n", "cr lf"}, {"\r", "cr"}, {"\n", "lf"}};
    // Shifts 0 through 16 place the line end, and the character before it, at every offset from 0
    // to 16 within its line.
    for (int shift = 0; shift < 17; ++shift) {
        for (const auto &[lineEnd, name] : lineEnds) {
            const QByteArray before(shift, 'a');
            QTest::addRow("ascii, %s after %d bytes", name, shift)
                << before + lineEnd + "b.com" + lineEnd + "c";
            QTest::addRow("utf-8, %s after %d bytes", name, shift)
                << before + chinese + lineEnd + QByteArray(shift, 'b') + lineEnd;
            QTest::addRow("gbk after %d bytes of a line, then %s", shift, name)
                << "x.com"_ba + lineEnd + before + "\xd6\xd0" + lineEnd + QByteArray(shift, 'b');
            QTest::addRow("utf-8 cut off after %d bytes of a line, then %s", shift, name)
                << chinese + lineEnd + before + "\xe4\xb8" + lineEnd + chinese;
        }
    }
}

void TestImportReader::sameRowsAsThePlainReading()
{
    QFETCH(QByteArray, bytes);
    // plainReading gives the expected lines, and the import under test must agree with it row for
    // row.
    const QStringList expected = plainReading(bytes);
    const bool beyondAscii =
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    // holdsUtf8Characters must match the whole-file test that plainReading makes before any line
    // counting: some byte beyond ASCII and the whole buffer valid UTF-8.
    QCOMPARE(holdsUtf8Characters(bytes), beyondAscii && QByteArrayView(bytes).isValidUtf8());

    const ImportFile decoded = decodeImportFile(bytes);
    QVERIFY(decoded.ok());
    QCOMPARE(texts(decoded.lines.toList()), expected);
    QCOMPARE(decoded.lines.size(), expected.size());

    // The same through a real file into the list's rows, as the window imports.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"domains.txt"_s);
    QVERIFY(writeFile(path, bytes));
    DomainListModel list;
    // The row already present must stay first, and the imported lines follow it.
    list.AppendRow(u"before.com");
    QCOMPARE(importInto(list, path), QString());
    // Every line becomes a row, empty lines included, so the count is the one existing row plus
    // the expected lines.
    QCOMPARE(list.count(), 1 + expected.size());
    QStringList rows;
    // Rows are numbered from 1, so the imported ones start at 2.
    for (int position = 2; position <= list.count(); ++position)
        rows.append(list.cell(position, Column::ym));
    QCOMPARE(rows, expected);
}

QTEST_GUILESS_MAIN(TestImportReader)
void TestImportReader::mixedEncodingsByMajority_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // codePageLines holds the 1-based numbers of lines decoded as code page 936 while the rest are
    // UTF-8; codePageLineCount counts all such lines.
    QTest::addColumn<QList<qsizetype>>("codePageLines");
    QTest::addColumn<qsizetype>("codePageLineCount");

    const QByteArray gbk = AnsiText::encode(u"中文.example");
    const QByteArray utf8 = u"中文.example"_s.toUtf8();
    const QString chinese = u"中文.example"_s;
    QTest::newRow("mostly UTF-8, one line in GBK")
        << QByteArray(utf8 + "\r\n" + gbk + "\r\nplain.example\r\n" + utf8 + "\r\n" + utf8)
        << QStringList{chinese, chinese, u"plain.example"_s, chinese, chinese}
        << QList<qsizetype>{2} << qsizetype(1);
    // Bytes that happen to be valid UTF-8 (an "é") are, in GBK, a character of their own.
    const QByteArray byChance = "\xc3\xa9.example";
    // Two invalid lines against one valid line, so the whole file is decoded as code page 936 and
    // no line is listed here.
    QTest::newRow("mostly GBK, one line valid UTF-8 by chance")
        << QByteArray(gbk + "\n" + byChance + "\n" + gbk)
        << QStringList{chinese, AnsiText::decode(byChance), chinese} << QList<qsizetype>{}
        << qsizetype(0);
    // One line of each kind is a tie, which fails the strict majority, so both lines are read as
    // code page 936.
    QTest::newRow("as many of each: GBK")
        << QByteArray(utf8 + "\n" + gbk) << QStringList{AnsiText::decode(utf8), chinese}
        << QList<qsizetype>{} << qsizetype(0);
    QList<qsizetype> first;
    qsizetype count = 0;
    QByteArray bytes;
    QStringList lines;
    for (qsizetype line = 1; line <= 30; ++line) {
        const bool inGbk = line % 4 == 0;
        bytes += (inGbk ? gbk : utf8) + "\n";
        lines.append(chinese);
        if (inGbk && first.size() < kCodePageLinesKept)
            first.append(line);
        count += inGbk ? 1 : 0;
    }
    QTest::newRow("the first few of many") << bytes << lines << first << count;
}

void TestImportReader::mixedEncodingsByMajority()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QList<qsizetype>, codePageLines);
    QFETCH(qsizetype, codePageLineCount);
    const ImportFile file = decodeImportFile(bytes);
    QVERIFY(file.ok());
    QStringList read;
    // Lines are views of UTF-8, whichever encoding each one came from.
    for (QByteArrayView line : file.lines)
        read.append(QString::fromUtf8(line));
    QCOMPARE(read, lines);
    QCOMPARE(file.codePageLines, codePageLines);
    QCOMPARE(file.codePageLineCount, codePageLineCount);
}

#include "tst_importreader.moc"
