// The csv and JSON-lines records of a run, and the reading back of csv records.
#include "domains/ResultFormats.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using ResultFormats::Record;

namespace {

// The texts a record points at, kept alive for the test.
struct Row
{
    QByteArray domain;
    // The number as the csv column shows it, kept apart from number, which is what the JSON record
    // writes.
    QByteArray numberColumn;
    QByteArray status;
    QByteArray verdict;
    // verdictText fills the csv column, while verdict is the value written to JSON.
    QByteArray verdictText;
    QByteArray number;
    QByteArray reason;
    // reasonText fills the csv column, while reason is the value written to JSON.
    QByteArray reasonText;
    int attempts = 0;
    QByteArray checkedAt;

    // The position is passed in because the tests write the same row at positions 7, 1 and 12.
    Record record(int position) const
    {
        return {position, domain, numberColumn, status,   verdict,  verdictText,
                number,   reason, reasonText,   attempts, checkedAt};
    }
};

// A finished lookup with a number and no reason; empty fields give empty csv cells and JSON nulls.
Row registered()
{
    return {"a.com",
            u"京ICP备1号"_s.toUtf8(),
            u"查询完毕"_s.toUtf8(),
            "registered",
            u"已备案"_s.toUtf8(),
            u"京ICP备1号"_s.toUtf8(),
            {},
            {},
            1,
            "2026-12-13T02:00:00Z"};
}

// A row with no number, a reason and three attempts.
Row timedOut()
{
    return {"b.com", {},        u"查询中"_s.toUtf8(), "no-page", u"未取得页面"_s.toUtf8(),
            {},      "timeout", u"超时"_s.toUtf8(),   3,         "2026-12-13T02:00:05Z"};
}

} // namespace

// Lets Row travel through QTest data columns.
Q_DECLARE_METATYPE(Row)

class TestResultFormats : public QObject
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
};

void TestResultFormats::csvHeaderNamesTheColumns()
{
    // The header is UTF-8 ending in CR LF, with eight columns in the order each record writes
    // them.
    QCOMPARE(ResultFormats::csvHeader(),
             u"编号,域名,备案号,查询状态,结论,原因,尝试次数,查询时间\r\n"_s.toUtf8());
}

void TestResultFormats::csvRecord_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("line");

    // Worked example: registered at position 7 writes the position, domain, numberColumn, status,
    // verdictText, an empty reasonText, attempts and checkedAt; the verdict and reason codes stay
    // out of the csv.
    QTest::newRow("registered")
        << registered() << u"7,a.com,京ICP备1号,查询完毕,已备案,,1,2026-12-13T02:00:00Z\r\n"_s;
    QTest::newRow("no page, with its reason")
        << timedOut() << u"7,b.com,,查询中,未取得页面,超时,3,2026-12-13T02:00:05Z\r\n"_s;
    Row formula = registered();
    formula.numberColumn = "=HYPERLINK(\"http://x\",\"y\")";
    // A cell starting with "=" gets a leading apostrophe, and because it holds quotes and a comma
    // the whole cell is quoted, with each quote doubled.
    QTest::newRow("formula guarded and quoted")
        << formula
        << u"7,a.com,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",查询完毕,已备案,,1,2026-12-13T02:00:00Z\r\n"_s;
    // "+", "-" and "@" are guarded the same way; these cells hold no comma or quote, so they stay
    // unquoted.
    for (const char *start : {"+1", "-1", "@SUM(A1)"}) {
        Row guarded = registered();
        guarded.numberColumn = start;
        QTest::addRow("guard %s", start)
            << guarded
            << u"7,a.com,'%1,查询完毕,已备案,,1,2026-12-13T02:00:00Z\r\n"_s.arg(
                   QLatin1StringView(start));
    }
    Row lineBreak = registered();
    lineBreak.domain = "a\nb";
    // A line break inside a cell is kept, and the cell is quoted so the record stays whole.
    QTest::newRow("line break quoted")
        << lineBreak << u"7,\"a\nb\",京ICP备1号,查询完毕,已备案,,1,2026-12-13T02:00:00Z\r\n"_s;
}

void TestResultFormats::csvRecord()
{
    QFETCH(Row, row);
    QFETCH(QString, line);
    QByteArray out;
    ResultFormats::appendCsvRecord(out, row.record(7));
    QCOMPARE(QString::fromUtf8(out), line);
}

void TestResultFormats::csvReadsBack_data()
{
    // Reads back every record that csvRecord writes.
    csvRecord_data();
}

void TestResultFormats::csvReadsBack()
{
    QFETCH(Row, row);
    QByteArray text = "before\r\n";
    ResultFormats::appendCsvRecord(text, row.record(7));
    text.append("after");

    // The second argument is the offset to start from: "before\r\n" is 8 bytes.
    const auto line = ResultFormats::readCsvRecord(text, 8);
    QVERIFY(line.has_value());
    // next must point past the record's line end, at "after", whose 5 bytes end the text.
    QCOMPARE(line->next, text.size() - 5);
    QCOMPARE(line->fields.size(), 8);
    QCOMPARE(line->fields[0], "7");
    // unguarded must undo the apostrophe guard and give back the exact text written.
    QCOMPARE(ResultFormats::unguarded(line->fields[1]), row.domain);
    QCOMPARE(ResultFormats::unguarded(line->fields[2]), row.numberColumn);
    QCOMPARE(line->fields[4], row.verdictText);
    QCOMPARE(line->fields[6], QByteArray::number(row.attempts));
}

void TestResultFormats::csvCutOffRecordIsNotRead()
{
    QByteArray whole;
    ResultFormats::appendCsvRecord(whole, timedOut().record(1));
    // Cut anywhere before its line end, a record is not taken for a whole one.
    for (qsizetype length = 0; length < whole.size() - 1; ++length)
        QVERIFY2(!ResultFormats::readCsvRecord(whole.left(length), 0),
                 qPrintable(QString::number(length)));
    // A quoted field that never closes is cut off too.
    QVERIFY(!ResultFormats::readCsvRecord("1,\"a,b\r\n", 0));
    // A lone LF ends a record as well.
    const auto lf = ResultFormats::readCsvRecord("1,a\n2,b\n", 0);
    QVERIFY(lf.has_value());
    QCOMPARE(lf->fields, (QList<QByteArray>{"1", "a"}));
    // next is 4, just past "1,a\n", which is where the second record starts.
    QCOMPARE(lf->next, 4);
}

void TestResultFormats::jsonlRecord_data()
{
    QTest::addColumn<Row>("row");
    QTest::newRow("registered") << registered();
    QTest::newRow("no page") << timedOut();
    Row controls = registered();
    controls.number = "\"\\\t\r\n\x01";
    controls.numberColumn = controls.number;
    QTest::newRow("quotes, backslash, controls") << controls;
    Row invalid = {
        "a b", {}, {}, "invalid", u"无效"_s.toUtf8(), {}, "blank-inside", u"含有空白"_s.toUtf8(),
        0,     {}};
    QTest::newRow("invalid, never asked") << invalid;
}

void TestResultFormats::jsonlRecord()
{
    QFETCH(Row, row);
    QByteArray line;
    ResultFormats::appendJsonlRecord(line, row.record(12));
    // Exactly one newline, at the end, so control characters in values must come out escaped.
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);

    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // QJsonObject::keys returns the keys sorted, so this checks the full set with nothing extra.
    QCOMPARE(object.keys(), (QStringList{u"attempts"_s, u"checked_at"_s, u"domain"_s, u"number"_s,
                                         u"position"_s, u"reason"_s, u"status"_s, u"verdict"_s}));
    QCOMPARE(object.value(u"position"_s).toInt(-1), 12);
    QCOMPARE(object.value(u"domain"_s).toString(), QString::fromUtf8(row.domain));
    // JSON carries the verdict code, while the csv carries verdictText.
    QCOMPARE(object.value(u"verdict"_s).toString(), QString::fromUtf8(row.verdict));
    QCOMPARE(object.value(u"status"_s).toString(), QString::fromUtf8(row.status));
    QCOMPARE(object.value(u"attempts"_s).toInt(-1), row.attempts);
    // What a row does not have is null, not an empty text.
    const auto nullOr = [&](const char *key, const QByteArray &text) {
        const QJsonValue value = object.value(QLatin1StringView(key));
        return text.isEmpty() ? value.isNull() : value.toString() == QString::fromUtf8(text);
    };
    QVERIFY(nullOr("number", row.number));
    QVERIFY(nullOr("reason", row.reason));
    QVERIFY(nullOr("checked_at", row.checkedAt));
}

QTEST_GUILESS_MAIN(TestResultFormats)
#include "tst_resultformats.moc"
