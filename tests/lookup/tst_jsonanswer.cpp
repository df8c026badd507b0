// Reading the answers of json sources, and answerFrom's choice of reader, on real fetches.
#include "LocalHttpServer.h"
#include "RegistrySource.h"

#include "lookup/JsonAnswer.h"
#include "lookup/PageFetcher.h"
#include "lookup/SourceAnswer.h"

#include <QEventLoop>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Wraps records in the answer shape the registry source reads. code is pasted in raw, so passing
// `"200"` with its quotes makes it a JSON string. records is pasted raw as well, which lets rows
// inject broken or odd JSON; answerWith({}) gives an empty list.
QByteArray answerWith(const QByteArray &records, const QByteArray &code = "200")
{
    return QByteArray(R"({"code":)" + code + R"(,"msg":"ok","params":{"list":[)" + records + "]}}");
}

// The number is raw JSON, so rows can pass null, 12345678 or an object instead of a string. The
// five fields always appear in this order, which showsHowItRead counts on.
QByteArray record(const QByteArray &domain, const QByteArray &number = R"("京ICP备1号-1")")
{
    return QByteArray(R"({"domain":")" + domain + R"(","serviceLicence":)" + number +
                      R"(,"unitName":"某某有限公司","natureName":"企业",)"
                      R"("updateRecordTime":"2021-03-04 10:11:12"})");
}

// The expected answer for a matched record. The defaults equal what record() writes, with the
// stored time "2021-03-04 10:11:12" reduced to the day 2021-03-04.
Answer registered(const QString &number, const QString &holder = u"某某有限公司"_s,
                  const QString &kind = u"企业"_s, QDate approved = QDate(2021, 3, 4))
{
    Answer answer = Answer::registered(number);
    answer.source = u"registry-json"_s;
    answer.holder = holder;
    answer.holderKind = kind;
    answer.approvedOn = approved;
    return answer;
}

Answer ofKind(Answer::Kind kind)
{
    Answer answer = Answer::of(kind);
    answer.source = u"registry-json"_s;
    return answer;
}

// The expected answer for any body that is not a readable answer with code 200. It differs from
// Unregistered, which needs a good answer whose list lacks the domain.
Answer notUnderstood()
{
    Answer answer = ofKind(Answer::Kind::Unknown);
    answer.unknown = UnknownReason::AnswerNotUnderstood;
    return answer;
}

// Fetches the address as the source asks and reads it for the domain.
Answer fetchAndRead(PageFetcher &fetcher, const Source &source, const QString &domain)
{
    // exec returns only once the done callback has called quit, so the callback's references to
    // answer and loop are used while both still exist.
    QEventLoop loop;
    Answer answer;
    fetcher.startFetch(
        source.addressFor(domain),
        [&](const FetchResult &fetch) {
            answer = answerFrom(source, fetch, domain);
            loop.quit();
        },
        bodyFor(source));
    loop.exec();
    return answer;
}

} // namespace

class TestJsonAnswer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAnswers_data();
    void readsAnswers();
    void readsDates_data();
    void readsDates();
    void showsHowItRead();
    void bytesReachTheReaderUndamaged_data();
    void bytesReachTheReaderUndamaged();
    void answerFromDispatchesByKind();
    void hugeAnswerEndsAsTooLarge();
};

void TestJsonAnswer::readsAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<Answer>("expected");

    const Answer one = registered(u"京ICP备1号-1"_s);
    QTest::newRow("good with record") << answerWith(record("a.example")) << u"a.example"_s << one;
    // The matching record is picked even when it is not first in the list.
    QTest::newRow("asked one second of several")
        << answerWith(record("b.example", R"("沪ICP备2号")") + "," + record("a.example"))
        << u"a.example"_s << one;
    QTest::newRow("letter case of the record")
        << answerWith(record("A.Example")) << u"a.example"_s << one;
    // The asked domain is compared without regard to letter case and without its trailing dot.
    QTest::newRow("letter case and trailing dot of the asked")
        << answerWith(record("a.example")) << u"A.EXAMPLE."_s << one;
    QTest::newRow("code as a string")
        << answerWith(record("a.example"), R"("200")") << u"a.example"_s << one;
    QTest::newRow("empty list") << answerWith({}) << u"a.example"_s
                                << ofKind(Answer::Kind::Unregistered);
    // a.example.cn does not count for a.example, because domains must match whole.
    QTest::newRow("only other domains")
        << answerWith(record("b.example") + "," + record("a.example.cn")) << u"a.example"_s
        << ofKind(Answer::Kind::Unregistered);
    // Entries that are not objects are passed over. That leaves a good answer with no match, hence
    // Unregistered rather than not understood.
    QTest::newRow("records that are no objects")
        << answerWith(R"(1,"a.example",null,[])") << u"a.example"_s
        << ofKind(Answer::Kind::Unregistered);
    // A matching record does not help when the code is not 200.
    QTest::newRow("code 500") << answerWith(record("a.example"), "500") << u"a.example"_s
                              << notUnderstood();
    QTest::newRow("code missing") << QByteArray(R"({"params":{"list":[]}})") << u"a.example"_s
                                  << notUnderstood();
    // The json reader does not look for page markers, so 未备案 inside HTML is still not understood.
    QTest::newRow("not json") << QByteArray("<html><body>未备案</body></html>") << u"a.example"_s
                              << notUnderstood();
    // answerWith ends with `]}}`, so chopping three bytes leaves the list and both objects
    // unclosed.
    QTest::newRow("json cut short")
        << answerWith(record("a.example")).chopped(3) << u"a.example"_s << notUnderstood();
    QTest::newRow("path missing") << QByteArray(R"({"code":200,"params":{}})") << u"a.example"_s
                                  << notUnderstood();
    QTest::newRow("params not an object")
        << QByteArray(R"({"code":200,"params":"list"})") << u"a.example"_s << notUnderstood();
    QTest::newRow("list not an array")
        << QByteArray(R"({"code":200,"params":{"list":{"domain":"a.example"}}})") << u"a.example"_s
        << notUnderstood();
    // A matched record whose number is not a non-blank string makes the whole answer not
    // understood, in this row and the four after it.
    QTest::newRow("number an object") << answerWith(record("a.example", R"({"text":"京ICP备1号"})"))
                                      << u"a.example"_s << notUnderstood();
    QTest::newRow("number a json number")
        << answerWith(record("a.example", "12345678")) << u"a.example"_s << notUnderstood();
    QTest::newRow("number null") << answerWith(record("a.example", "null")) << u"a.example"_s
                                 << notUnderstood();
    QTest::newRow("number blank") << answerWith(record("a.example", R"(" \t ")")) << u"a.example"_s
                                  << notUnderstood();
    QTest::newRow("number missing") << answerWith(R"({"domain":"a.example","unitName":"x"})")
                                    << u"a.example"_s << notUnderstood();
    // 100000 levels of nesting, both at the top and inside a record, must end as not understood.
    QTest::newRow("deeply nested")
        << QByteArray(100000, '[') + QByteArray(100000, ']') << u"a.example"_s << notUnderstood();
    QTest::newRow("deeply nested inside a record")
        << answerWith(R"({"domain":"a.example","serviceLicence":)" + QByteArray(100000, '[') +
                      QByteArray(100000, ']') + "}")
        << u"a.example"_s << notUnderstood();
    QTest::newRow("control characters in fields")
        << answerWith(R"({"domain":"a.example","serviceLicence":"京ICP备\r\n1号\u0000",)"
                      R"("unitName":"某\u0007公司","natureName":"企\u001b业"})")
        << u"a.example"_s << registered(u"京ICP备  1号"_s, u"某 公司"_s, u"企 业"_s, QDate());
    QTest::newRow("lone surrogates in fields")
        << answerWith(R"({"domain":"a.example","serviceLicence":"京\ud800ICP",)"
                      R"("unitName":"\udc00x\ud83d\ude00"})")
        << u"a.example"_s << registered(u"京\uFFFDICP"_s, u"\uFFFDx😀"_s, QString(), QDate());
    // Holder, kind and date of the wrong JSON type are dropped, yet the answer stays Registered
    // with its number.
    QTest::newRow("holder and date of other kinds")
        << answerWith(R"({"domain":"a.example","serviceLicence":"京ICP备1号-1",)"
                      R"("unitName":7,"natureName":null,"updateRecordTime":["2021-03-04"]})")
        << u"a.example"_s << registered(u"京ICP备1号-1"_s, QString(), QString(), QDate());
    // One invalid UTF-8 byte anywhere spoils the whole body.
    QTest::newRow("invalid utf-8")
        << answerWith(record("a.example\xff")) << u"a.example"_s << notUnderstood();
    QTest::newRow("empty body") << QByteArray() << u"a.example"_s << notUnderstood();
    QTest::newRow("top-level array")
        << QByteArray(R"([{"code":200}])") << u"a.example"_s << notUnderstood();
}

// Fields are compared one by one before operator==, so a failure names the field that differs.
// source must be registry-json in every row, the not-understood ones included.
void TestJsonAnswer::readsAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, domain);
    QFETCH(Answer, expected);
    const Answer answer = JsonAnswer::answerOf(registrySource(), body, domain);
    QCOMPARE(answer.kind, expected.kind);
    QCOMPARE(answer.number, expected.number);
    QCOMPARE(answer.holder, expected.holder);
    QCOMPARE(answer.holderKind, expected.holderKind);
    QCOMPARE(answer.approvedOn, expected.approvedOn);
    QCOMPARE(answer.unknown, expected.unknown);
    QCOMPARE(answer.source, u"registry-json"_s);
    QVERIFY(answer == expected);
}

// dateFrom keeps a leading yyyy-MM-dd when it stands alone or is followed by a blank or a T. An
// impossible day, other separators, an extra digit or empty text give a null date.
void TestJsonAnswer::readsDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("date and time") << u"2021-03-04 10:11:12"_s << QDate(2021, 3, 4);
    QTest::newRow("date alone") << u"2021-03-04"_s << QDate(2021, 3, 4);
    QTest::newRow("iso with T") << u"2021-03-04T10:11:12Z"_s << QDate(2021, 3, 4);
    QTest::newRow("no such day") << u"2021-02-30"_s << QDate();
    QTest::newRow("slashes") << u"2021/03/04"_s << QDate();
    QTest::newRow("date run on") << u"2021-03-045"_s << QDate();
    QTest::newRow("chinese date") << u"2021年3月4日"_s << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void TestJsonAnswer::readsDates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(JsonAnswer::dateFrom(text), date);
}

// Reading shows how the body was taken apart. records counts the list entries and matched counts
// those for the asked domain. fields holds the matched record's name and value pairs in body
// order, so index 1 is serviceLicence and index 4 is updateRecordTime.
void TestJsonAnswer::showsHowItRead()
{
    const JsonAnswer::Reading reading =
        JsonAnswer::read(registrySource(),
                         answerWith(record("b.example") + "," + record("a.example")), u"a.example");
    QVERIFY(reading.json);
    QVERIFY(reading.good);
    QCOMPARE(reading.records, 2);
    QCOMPARE(reading.matched, 1);
    QCOMPARE(reading.fields.size(), 5);
    QCOMPARE(reading.fields[1], std::pair(u"serviceLicence"_s, u"京ICP备1号-1"_s));
    QCOMPARE(reading.fields[4], std::pair(u"updateRecordTime"_s, u"2021-03-04 10:11:12"_s));
    QVERIFY(reading.problem.isEmpty());

    // With code 500 the body is still JSON but not good. records stays -1 because the list is
    // never counted, and problem says why.
    const JsonAnswer::Reading bad =
        JsonAnswer::read(registrySource(), answerWith({}, "500"), u"a.example");
    QVERIFY(bad.json);
    QVERIFY(!bad.good);
    QCOMPARE(bad.records, -1);
    QVERIFY(!bad.problem.isEmpty());
}

// Each row serves the same JSON bytes under a different content type, and none of them may change
// how the bytes are read.
void TestJsonAnswer::bytesReachTheReaderUndamaged_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("prefix"); // a field before the records, to tempt a sniffer
    QTest::newRow("application/json") << QByteArray("application/json") << QByteArray();
    QTest::newRow("text/html without charset") << QByteArray("text/html") << QByteArray();
    // The raw string keeps the backslashes, so in the body they are JSON escapes and the field's
    // text is a plain meta tag.
    QTest::newRow("text/html with a meta gbk tag in a field")
        << QByteArray("text/html") << QByteArray(R"(<meta charset=\"gbk\">)");
    QTest::newRow("a charset that lies")
        << QByteArray("application/json; charset=gbk") << QByteArray();
    QTest::newRow("no content type") << QByteArray() << QByteArray();
}

void TestJsonAnswer::bytesReachTheReaderUndamaged()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, prefix);
    LocalHttpServer server;
    const QByteArray bytes = R"({"note":")" + prefix + R"(","code":200,"params":{"list":[)" +
                             record("a.example") + "]}}";
    const std::string body = bytes.toStdString();
    const std::string type = contentType.toStdString();
    server.server().Get("/query/web", [&](const httplib::Request &, httplib::Response &res) {
        res.set_content(body, type);
        // set_content always sets a Content-Type header, even an empty one, so it is erased to
        // send none at all.
        if (type.empty())
            res.headers.erase("Content-Type");
    });
    server.start();
    Source source = registrySource();
    source.url = server.url(u"/query/web?search={domain}"_s);

    PageFetcher fetcher;
    const Answer answer = fetchAndRead(fetcher, source, u"a.example"_s);
    QCOMPARE(answer.kind, Answer::Kind::Registered);
    QCOMPARE(answer.number, u"京ICP备1号-1"_s);
    QCOMPARE(answer.holder, u"某某有限公司"_s);
    QCOMPARE(answer.holderKind, u"企业"_s);
}

// The source chooses the reader: a page source classifies the text, a registry source reads JSON,
// and each names itself in answer.source.
void TestJsonAnswer::answerFromDispatchesByKind()
{
    LocalHttpServer server;
    server.server().Get(R"(/search/(.*))", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<p>该域名未备案</p>", "text/html; charset=utf-8");
    });
    server.server().Get("/json", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(answerWith({}).toStdString(), "application/json");
    });
    server.start();
    PageFetcher fetcher;

    const Source page = Source::builtInPage(server.host());
    Answer answer = fetchAndRead(fetcher, page, u"a.example"_s);
    QCOMPARE(answer.kind, Answer::Kind::Unregistered);
    QCOMPARE(answer.source, u"page"_s);

    // The same page read as json is not understood, never unregistered.
    Source json = registrySource();
    // The registry source pointed at the HTML page gets text it cannot parse.
    json.url = server.url(u"/search/{domain}"_s);
    answer = fetchAndRead(fetcher, json, u"a.example"_s);
    QCOMPARE(answer.kind, Answer::Kind::Unknown);
    QCOMPARE(answer.unknown, UnknownReason::AnswerNotUnderstood);

    json.url = server.url(u"/json?d={domain}"_s);
    answer = fetchAndRead(fetcher, json, u"a.example"_s);
    QCOMPARE(answer.kind, Answer::Kind::Unregistered);
    QCOMPARE(answer.source, u"registry-json"_s);

    // Nothing listens there: no page, and the source still named.
    json.url = u"http://127.0.0.1:%1/{domain}"_s.arg(unusedLoopbackPort());
    // Getting no answer at all comes out as NoPage with Refused, and the source is still named.
    answer = fetchAndRead(fetcher, json, u"a.example"_s);
    QCOMPARE(answer.kind, Answer::Kind::NoPage);
    QCOMPARE(answer.reason, NoPageReason::Refused);
    QCOMPARE(answer.source, u"registry-json"_s);
}

void TestJsonAnswer::hugeAnswerEndsAsTooLarge()
{
    // 100 MB of a JSON list, sent piece by piece: the fetcher's cap ends it, nothing holds it.
    constexpr size_t kTotal = 100u * 1024 * 1024;
    LocalHttpServer server;
    server.server().Get("/huge", [](const httplib::Request &, httplib::Response &res) {
        res.set_content_provider(kTotal, "application/json",
                                 [](size_t offset, size_t, httplib::DataSink &sink) {
                                     // Built once: the JSON opening padded with blanks to 64 KiB,
                                     // the size of every chunk.
                                     static const std::string piece = [] {
                                         std::string text = R"({"code":200,"params":{"list":[)";
                                         text.resize(64 * 1024, ' ');
                                         return text;
                                     }();
                                     // After the opening, blanks: a list that never closes.
                                     static const std::string blanks(piece.size(), ' ');
                                     // Only the first chunk carries the opening; every later chunk
                                     // is blanks.
                                     const std::string &from = offset == 0 ? piece : blanks;
                                     // The last chunk is shortened so the stream ends at exactly
                                     // kTotal bytes.
                                     const size_t size = std::min(from.size(), kTotal - offset);
                                     // The provider reports success whatever write returns, so the
                                     // server keeps streaming and only the client's cap can end
                                     // the fetch.
                                     return sink.write(from.data(), size) || true;
                                 });
    });
    server.start();
    Source source = registrySource();
    source.url = server.url(u"/huge?{domain}"_s);
    PageFetcher fetcher;
    const Answer answer = fetchAndRead(fetcher, source, u"a.example"_s);
    // The cap shows up as NoPage with TooLarge, and the source is still named.
    QCOMPARE(answer.kind, Answer::Kind::NoPage);
    QCOMPARE(answer.reason, NoPageReason::TooLarge);
    QCOMPARE(answer.source, u"registry-json"_s);
}

QTEST_GUILESS_MAIN(TestJsonAnswer)
#include "tst_jsonanswer.moc"
