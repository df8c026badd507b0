// Each output format of a run, written to a buffer: the csv and JSON-lines records, the block's
// lines, and every kind of answer read back unchanged.
#include "batch/AnswerFormat.h"
#include "batch/CsvFormat.h"
#include "batch/JsonlFormat.h"
#include "domains/ExportWriter.h"
#include "platform/AnsiText.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every answer time in these tests falls on one fixed day in UTC, so the expected checked-at texts
// are fixed: at(2, 0, 5) is written as the ISO text ending "T02:00:05Z".
qint64 at(int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 12, 13), QTime(hour, minute, second), Qt::UTC).toMSecsSinceEpoch();
}

// Takes the answer by value and returns the changed copy, so a factory result such as
// Answer::registered can be filled in within one expression.
Answer answered(Answer answer, int attempts, qint64 answeredAtMs)
{
    answer.attempts = attempts;
    answer.answeredAtMs = answeredAtMs;
    return answer;
}

// The default status of 0 is for reasons other than NoPageReason::HttpStatus; the HTTP-status rows
// pass 503 or 429.
Answer noPage(NoPageReason reason, int httpStatus = 0)
{
    Answer answer = Answer::of(Answer::Kind::NoPage);
    answer.reason = reason;
    answer.httpStatus = httpStatus;
    return answer;
}

// A row and what its record must say.
struct Row
{
    // The fields after answer are what the JSON-lines record must say: an empty array means that
    // key must be null, as nullOr checks. The csv tests use only domain and answer.
    QByteArray domain;
    Answer answer;
    QByteArray status = {};
    QByteArray verdict = {};
    QByteArray number = {};
    QByteArray reason = {};
    QByteArray checkedAt = {};
};

// One try at 02:00:00 gives attempts 1 and the checked-at text below; the same number goes into
// both the answer and the expected record.
Row registered()
{
    return {"a.com",
            answered(Answer::registered(u"京ICP备1号"_s), 1, at(2, 0, 0)),
            u"查询完毕"_s.toUtf8(),
            "registered",
            u"京ICP备1号"_s.toUtf8(),
            {},
            "2026-12-13T02:00:00Z"};
}

// Three tries that ended in a time-out: no number, reason "timeout", and the status text of a row
// still being queried.
Row timedOut()
{
    return {"b.com",
            answered(noPage(NoPageReason::TimedOut), 3, at(2, 0, 5)),
            u"查询中"_s.toUtf8(),
            "no-page",
            {},
            "timeout",
            "2026-12-13T02:00:05Z"};
}

// The buffer is fresh on each call, so the result is this one record with no header. A failed
// write returns a text that matches no expected record, so the comparison fails and shows it.
QByteArray written(AnswerFormat &format, int position, const Row &row)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!format.write(buffer, {position, row.domain, row.answer}))
        return "write failed";
    return buffer.data();
}

// CsvUtf8 and CsvCodePage differ only in the flag answerFormatFor gets, which chooses the code
// page over UTF-8 for the csv.
enum class Kind { CsvUtf8, CsvCodePage, Jsonl };

std::unique_ptr<AnswerFormat> formatOf(Kind kind)
{
    switch (kind) {
    case Kind::CsvUtf8:
        return answerFormatFor(BatchOptions::Format::Csv, false);
    case Kind::CsvCodePage:
        return answerFormatFor(BatchOptions::Format::Csv, true);
    case Kind::Jsonl:
        // Jsonl leaves the switch and reaches the return below, so every path of the function
        // returns a format.
        break;
    }
    return answerFormatFor(BatchOptions::Format::Jsonl, false);
}

} // namespace

// These declarations let Row, Answer and Kind be columns of the data-driven tests and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Kind)

class TestAnswerFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void csvHeaderNamesTheColumns();
    void csvRecord_data();
    void csvRecord();
    void csvReadsBack_data();
    void csvReadsBack();
    void csvCutOffRecordIsNotRead();
    void jsonlRecord_data();
    void jsonlRecord();
    void everyAnswerReadsBackUnchanged_data();
    void everyAnswerReadsBackUnchanged();
    void blockIsTheExportsLines();
    void writeFailureIsReported();
};

void TestAnswerFormats::csvHeaderNamesTheColumns()
{
    // Both headers end in CR LF; the code-page header is the same text passed through
    // AnsiText::encode.
    QCOMPARE(
        CsvFormat::utf8Header(),
        u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间,来源,主办单位,单位性质,审核日期\r\n"_s
            .toUtf8());
    QCOMPARE(
        CsvFormat(true).header(),
        AnsiText::encode(
            u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间,来源,主办单位,单位性质,审核日期\r\n"_s));
    // Only the UTF-8 csv starts with the UTF-8 byte-order mark; the code-page csv has none.
    QCOMPARE(CsvFormat(false).byteOrderMark(), "\xef\xbb\xbf");
    QVERIFY(CsvFormat(true).byteOrderMark().isEmpty());
}

void TestAnswerFormats::csvRecord_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("line");

    // Each expected line has twelve fields, with position 7 first, and ends in CR LF. The four
    // empty trailing fields are source, holder, holder kind and approval date, which these answers
    // lack.
    QTest::newRow("registered")
        << registered() << u"7,a.com,京ICP备1号,查询完毕,已备案,,1,2026-12-13T02:00:00Z,,,,\r\n"_s;
    QTest::newRow("no page, with its reason")
        << timedOut() << u"7,b.com,,查询中,未取得页面,超时,3,2026-12-13T02:00:05Z,,,,\r\n"_s;
    // The number starts with "=", so it gets a "'" guard. Because it also holds quotes and a
    // comma, the field is quoted and each inner quote is doubled.
    Row formula = registered();
    formula.answer.number = u"=HYPERLINK(\"http://x\",\"y\")"_s;
    QTest::newRow("formula guarded and quoted")
        << formula
        << u"7,a.com,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",查询完毕,已备案,,1,2026-12-13T02:00:00Z,,,,\r\n"_s;
    // Each of these starts gets one "'" in front and no quotes, since none holds a comma, quote or
    // line break. "'x" gets a second guard, so unguarded can give back the value exactly as it
    // was.
    for (const char *start : {"+1", "-1", "@SUM(A1)", "'x", "\t=1"}) {
        Row guarded = registered();
        guarded.answer.number = QString::fromLatin1(start);
        QTest::addRow("guard %s", start)
            << guarded
            << u"7,a.com,'%1,查询完毕,已备案,,1,2026-12-13T02:00:00Z,,,,\r\n"_s.arg(
                   QLatin1StringView(start));
    }
    // A line break inside a field is quoted, so the record stays one csv row.
    Row lineBreak = registered();
    lineBreak.domain = "a\nb";
    QTest::newRow("line break quoted")
        << lineBreak << u"7,\"a\nb\",京ICP备1号,查询完毕,已备案,,1,2026-12-13T02:00:00Z,,,,\r\n"_s;
    // An invalid line is never asked: it has no number and no status, attempts 0 and an empty
    // time.
    Row invalid = {"a b", Answer::invalidLine(InvalidReason::BlankInside)};
    QTest::newRow("invalid, never asked") << invalid << u"7,a b,,,无效,含有空白,0,,,,,\r\n"_s;
    // Attempts 1 with time 0 means the row was cut off after a request went out. The zero time is
    // written as an empty field, not as a date.
    Row notAsked = {"c.com", answered(Answer::of(Answer::Kind::NotAsked), 1, 0)};
    QTest::newRow("cut off after one request")
        << notAsked << u"7,c.com,,查询中,未查询,,1,,,,,\r\n"_s;
    // The last four fields are filled only when the answer has them; the approval date is written
    // as year-month-day.
    Row fromRegistry = registered();
    fromRegistry.answer.source = u"registry-json"_s;
    fromRegistry.answer.holder = u"某某科技有限公司"_s;
    fromRegistry.answer.holderKind = u"企业"_s;
    fromRegistry.answer.approvedOn = QDate(2021, 3, 4);
    QTest::newRow("source and holder")
        << fromRegistry
        << u"7,a.com,京ICP备1号,查询完毕,已备案,,1,2026-12-13T02:00:00Z,registry-json,某某科技有限公司,企业,2021-03-04\r\n"_s;
    // A reason of HttpStatus carries its code into the reason text, giving "HTTP 503".
    Row status = {"d.com", answered(noPage(NoPageReason::HttpStatus, 503), 3, at(2, 0, 0))};
    QTest::newRow("HTTP status")
        << status << u"7,d.com,,查询中,未取得页面,HTTP 503,3,2026-12-13T02:00:00Z,,,,\r\n"_s;
}

// The same line must come out of both csv kinds: as UTF-8 text, and as the code-page bytes of that
// text.
void TestAnswerFormats::csvRecord()
{
    QFETCH(Row, row);
    QFETCH(QString, line);
    CsvFormat utf8(false);
    QCOMPARE(QString::fromUtf8(written(utf8, 7, row)), line);
    CsvFormat codePage(true);
    QCOMPARE(written(codePage, 7, row), AnsiText::encode(line));
}

// Reuses every row of csvRecord_data; the line column it adds is not fetched here.
void TestAnswerFormats::csvReadsBack_data()
{
    csvRecord_data();
}

void TestAnswerFormats::csvReadsBack()
{
    QFETCH(Row, row);
    CsvFormat format(false);
    // The record sits between other lines, so readLine must start partway into the buffer and stop
    // at the record's own end. "before\r\n" is 8 bytes, so reading starts at 8, and the 5 bytes of
    // "after" mean next must be text.size() - 5.
    QByteArray text = "before\r\n" + written(format, 7, row) + "after";

    const auto line = CsvFormat::readLine(text, 8);
    QVERIFY(line.has_value());
    QCOMPARE(line->next, text.size() - 5);
    QCOMPARE(line->fields.size(), CsvFormat::kFields);
    QCOMPARE(line->fields[0], "7");
    // unguarded strips the "'" that write added, so the domain and number compare with what was
    // written.
    QCOMPARE(CsvFormat::unguarded(line->fields[1]), row.domain);
    QCOMPARE(CsvFormat::unguarded(line->fields[2]), row.answer.bei().toUtf8());
    QCOMPARE(line->fields[4], row.answer.word().toUtf8());
    QCOMPARE(line->fields[6], QByteArray::number(row.answer.attempts));
}

void TestAnswerFormats::csvCutOffRecordIsNotRead()
{
    CsvFormat format(false);
    // Position 1 and the time-out row give a record whose full length is whole.size().
    const QByteArray whole = written(format, 1, timedOut());
    // Cut anywhere before its line end, a record is not taken for a whole one.
    for (qsizetype length = 0; length < whole.size() - 1; ++length) {
        // Lengths run only up to whole.size() - 2, so every cut drops at least the final LF.
        // readLine must then give no line, and read must report CutOff rather than a row.
        QVERIFY2(!CsvFormat::readLine(whole.left(length), 0), qPrintable(QString::number(length)));
        QCOMPARE(format.read(whole.left(length), 0).what, ReadStep::What::CutOff);
    }
    // A quoted field that never closes is cut off too.
    QVERIFY(!CsvFormat::readLine("1,\"a,b\r\n", 0));
    // A lone LF ends a record as well.
    const auto lf = CsvFormat::readLine("1,a\n2,b\n", 0);
    QVERIFY(lf.has_value());
    QCOMPARE(lf->fields, (QList<QByteArray>{"1", "a"}));
    // "1,a\n" is 4 bytes, so the second record starts at offset 4.
    QCOMPARE(lf->next, 4);
}

void TestAnswerFormats::jsonlRecord_data()
{
    QTest::addColumn<Row>("row");
    QTest::newRow("registered") << registered();
    QTest::newRow("no page") << timedOut();
    Row controls = registered();
    // A quote, a backslash, tab, CR, LF and a control character must all be escaped in the JSON
    // text. The single '\n' counted below shows that the CR and LF in the number did not break the
    // line.
    controls.answer.number = u"\"\\\t\r\n\x01"_s;
    controls.number = controls.answer.number.toUtf8();
    QTest::newRow("quotes, backslash, controls") << controls;
    // An invalid row has no status, number or time, so those expected texts are empty and the keys
    // must be null.
    Row invalid = {
        "a b", Answer::invalidLine(InvalidReason::BlankInside), {}, "invalid", {}, "blank-inside",
        {}};
    QTest::newRow("invalid, never asked") << invalid;
}

void TestAnswerFormats::jsonlRecord()
{
    QFETCH(Row, row);
    JsonlFormat format;
    // Position 12 must come out as the position key.
    const QByteArray line = written(format, 12, row);
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);

    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // QJsonObject::keys returns its keys sorted, so this checks that exactly these twelve keys are
    // written, whatever order the line puts them in.
    QCOMPARE(object.keys(), (QStringList{u"approved"_s, u"attempts"_s, u"checked_at"_s, u"domain"_s,
                                         u"holder"_s, u"holder_kind"_s, u"number"_s, u"position"_s,
                                         u"reason"_s, u"source"_s, u"status"_s, u"verdict"_s}));
    QCOMPARE(object.value(u"position"_s).toInt(-1), 12);
    QCOMPARE(object.value(u"domain"_s).toString(), QString::fromUtf8(row.domain));
    QCOMPARE(object.value(u"verdict"_s).toString(), QString::fromUtf8(row.verdict));
    QCOMPARE(object.value(u"status"_s).toString(), QString::fromUtf8(row.status));
    QCOMPARE(object.value(u"attempts"_s).toInt(-1), row.answer.attempts);
    // What a row does not have is null, not an empty text.
    const auto nullOr = [&](const char *key, const QByteArray &text) {
        const QJsonValue value = object.value(QLatin1StringView(key));
        return text.isEmpty() ? value.isNull() : value.toString() == QString::fromUtf8(text);
    };
    QVERIFY(nullOr("number", row.number));
    QVERIFY(nullOr("reason", row.reason));
    QVERIFY(nullOr("checked_at", row.checkedAt));
}

// Each answer is paired with each format, so a row name such as "csv gbk: holder and source" tells
// which case failed.
void TestAnswerFormats::everyAnswerReadsBackUnchanged_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("domain");
    QTest::addColumn<Answer>("answer");

    // One shared time, just before midnight, for every answered entry.
    const qint64 time = at(23, 59, 59);
    const struct
    {
        const char *name;
        QByteArray domain;
        Answer answer;
    } answers[] = {
        {"registered", "a.example",
         answered(Answer::registered(u"京ICP备12345678号-1"_s), 1, time)},
        {"number with quotes", "a.example", answered(Answer::registered(u"a\"b\"\"c"_s), 2, time)},
        {"number with commas", "a.example", answered(Answer::registered(u"1,2,,3"_s), 1, time)},
        {"number with line ends", "a.example",
         answered(Answer::registered(u"a\r\nb\nc\rd"_s), 1, time)},
        {"number with control characters", "a.example",
         answered(Answer::registered(u"\x01\x07\t\x1f"_s), 1, time)},
        {"number as a formula", "a.example",
         answered(Answer::registered(u"=HYPERLINK(\"http://x\")"_s), 1, time)},
        {"number starting with plus", "a.example", answered(Answer::registered(u"+86"_s), 1, time)},
        {"number starting with minus", "a.example", answered(Answer::registered(u"-1"_s), 1, time)},
        {"number starting with at", "a.example", answered(Answer::registered(u"@A1"_s), 1, time)},
        {"number starting with a guard", "a.example",
         answered(Answer::registered(u"'=1"_s), 1, time)},
        {"number that is a guard", "a.example", answered(Answer::registered(u"'"_s), 1, time)},
        {"number starting with a tab", "a.example",
         answered(Answer::registered(u"\t=1"_s), 1, time)},
        {"number starting with a carriage return", "a.example",
         answered(Answer::registered(u"\r\n=1"_s), 1, time)},
        {"invalid line starting with a guard", "'a.com",
         Answer::invalidLine(InvalidReason::BadCharacter)},
        {"number beyond the code page", "a.example",
         answered(Answer::registered(u"粤ICP备😀号"_s), 1, time)},
        {"unregistered", "b.example", answered(Answer::of(Answer::Kind::Unregistered), 1, time)},
        {"deleted", "c.example", answered(Answer::of(Answer::Kind::Deleted), 1, time)},
        {"unknown", "d.example", answered(Answer::of(Answer::Kind::Unknown), 2, time)},
        {"answer not understood", "d.example",
         [&] {
             // An Unknown answer with its unknown reason set; the reason must survive the round
             // trip just as the kind does.
             Answer answer = answered(Answer::of(Answer::Kind::Unknown), 1, time);
             answer.unknown = UnknownReason::AnswerNotUnderstood;
             return answer;
         }()},
        {"time-out", "e.example", answered(noPage(NoPageReason::TimedOut), 3, time)},
        {"HTTP status", "e.example", answered(noPage(NoPageReason::HttpStatus, 429), 3, time)},
        {"connection cut", "e.example", answered(noPage(NoPageReason::ConnectionCut), 1, time)},
        {"invalid blank", "a b", Answer::invalidLine(InvalidReason::BlankInside)},
        {"invalid character", "=a,\"b\"", Answer::invalidLine(InvalidReason::BadCharacter)},
        {"invalid label", "a..b", Answer::invalidLine(InvalidReason::EmptyLabel)},
        {"not asked", "f.example", Answer::of(Answer::Kind::NotAsked)},
        {"cut off", "f.example", answered(Answer::of(Answer::Kind::NotAsked), 2, 0)},
        {"holder and source", "g.example",
         [&] {
             // The holder has a formula start, quotes, a comma and a line break, and the holder
             // kind starts with the guard character. Every escape in the source and holder fields
             // must therefore read back.
             Answer answer = answered(Answer::registered(u"京ICP备1号"_s), 1, time);
             answer.source = u"registry-json"_s;
             answer.holder = u"=\"某某\",\r\n公司"_s;
             answer.holderKind = u"'企业"_s;
             answer.approvedOn = QDate(2021, 3, 4);
             return answer;
         }()},
    };
    const struct
    {
        const char *name;
        Kind kind;
    } formats[] = {{"csv", Kind::CsvUtf8}, {"csv gbk", Kind::CsvCodePage}, {"jsonl", Kind::Jsonl}};
    for (const auto &format : formats) {
        for (const auto &entry : answers)
            QTest::addRow("%s: %s", format.name, entry.name)
                << format.kind << entry.domain << entry.answer;
    }
}

void TestAnswerFormats::everyAnswerReadsBackUnchanged()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, domain);
    QFETCH(Answer, answer);
    // Every format in this test must be able to read; the block format cannot read and is left
    // out.
    const std::unique_ptr<AnswerFormat> format = formatOf(kind);
    QVERIFY(format->canRead());

    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // The header is written first, as in a real output file, so read must step over it before the
    // first record.
    buffer.write(format->header());
    QVERIFY(format->write(buffer, {41, domain, answer}));
    // A second record follows, so the test can check where the first one ends.
    QVERIFY(format->write(buffer, {42, "next.example", Answer::of(Answer::Kind::Unregistered)}));
    const QByteArray bytes = buffer.data();

    qsizetype next = 0;
    // A format with an empty header has its first record at offset 0.
    if (!format->header().isEmpty()) {
        const ReadStep header = format->read(bytes, 0);
        QCOMPARE(header.what, ReadStep::What::Header);
        next = header.next;
    }
    const ReadStep step = format->read(bytes, next);
    QCOMPARE(step.what, ReadStep::What::Row);
    QCOMPARE(step.position, 41);
    QCOMPARE(step.domain, domain);
    // Answer compares as a whole, so every field, including attempts, time and reason, must come
    // back as written.
    QCOMPARE(step.answer, answer);
    // And it ended where the next record starts.
    const ReadStep after = format->read(bytes, step.next);
    QCOMPARE(after.what, ReadStep::What::Row);
    QCOMPARE(after.position, 42);
    // Record 42 ending at bytes.size() shows that record 41 ended exactly where 42 began, with no
    // bytes lost or left over.
    QCOMPARE(after.next, bytes.size());
}

void TestAnswerFormats::blockIsTheExportsLines()
{
    // A registered row, a row without a page and a deleted row cover the three kinds of number
    // text a block line carries.
    const Row rows[] = {
        registered(), timedOut(), {"x.example", answered(Answer::of(Answer::Kind::Deleted), 1, 0)}};
    for (bool inCodePage : {false, true}) {
        const std::unique_ptr<AnswerFormat> block =
            answerFormatFor(BatchOptions::Format::Block, inCodePage);
        QVERIFY(!block->canRead());
        QVERIFY(block->header().isEmpty());
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QString expected;
        for (const Row &row : rows) {
            // Every row is written with position 1, because a block line holds only the domain and
            // the number. The expected text is built from exportBlockLine with those same two
            // values.
            QVERIFY(block->write(buffer, {1, row.domain, row.answer}));
            expected += exportBlockLine(row.domain, row.answer.bei().toUtf8());
        }
        // writeEnd gets the row count, 3, and must write what exportBlockTrailer(3) gives.
        QVERIFY(block->writeEnd(buffer, 3));
        expected += exportBlockTrailer(3);
        // In the code page the whole expected text is encoded at once, so the block must equal the
        // window's export byte for byte.
        QCOMPARE(buffer.data(), inCodePage ? AnsiText::encode(expected) : expected.toUtf8());
        // A row without a page has no number; a deleted one, the words.
        if (!inCodePage)
            QVERIFY(buffer.data().startsWith(
                u"a.com----京ICP备1号\r\nb.com----\r\nx.example----备案已被删除\r\n"_s.toUtf8()));
    }
}

void TestAnswerFormats::writeFailureIsReported()
{
    // A device that takes nothing: every format says its record did not go out.
    QBuffer readOnly;
    // Opened read-only, the buffer refuses every write, so each format's write must return false.
    QVERIFY(readOnly.open(QIODevice::ReadOnly));
    for (auto format :
         {BatchOptions::Format::Block, BatchOptions::Format::Csv, BatchOptions::Format::Jsonl}) {
        const Row row = registered();
        QVERIFY(!answerFormatFor(format, false)->write(readOnly, {1, row.domain, row.answer}));
    }
}

QTEST_GUILESS_MAIN(TestAnswerFormats)
#include "tst_answerformats.moc"
