/*
 * Replays every committed corpus file through the check named by the folder it sits in, and makes
 * sure that each target has inputs and that each folder belongs to a target. The other test
 * functions feed single checks answers that are wrong in one way each, so a check that lets
 * everything through fails here. blockChecked and verdictChecked also hold right answers, which
 * must pass. The corpus root is fixed at build time by BEIAN_FUZZ_CORPUS.
 */
#include "FuzzChecks.h"

#include "domains/DomainListModel.h"
#include "lookup/Answer.h"
#include "lookup/SourceFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The root holds one subfolder per target, named as Target::name.
QString corpusDir()
{
    return QStringLiteral(BEIAN_FUZZ_CORPUS);
}
} // namespace

class TestFuzzCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyTargetHasInputs();
    void replay_data();
    void replay();

    // The checks must be able to fail: answers that are wrong in one way each are refused.
    void wrongLinesRefused_data();
    void wrongLinesRefused();
    void blockChecked_data();
    void blockChecked();
    void wrongVersionRefused_data();
    void wrongVersionRefused();
    void verdictChecked_data();
    void verdictChecked();
    void wrongSourceRefused_data();
    void wrongSourceRefused();
    void wrongJsonAnswerRefused_data();
    void wrongJsonAnswerRefused();
};

// Both directions are checked: each target needs a folder with at least one file, and each
// subfolder must name a target, so a folder left behind by a removed target fails instead of never
// being replayed.
void TestFuzzCorpus::everyTargetHasInputs()
{
    const QStringList folders = QDir(corpusDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList names;
    for (const FuzzChecks::Target &target : FuzzChecks::targets()) {
        names.append(target.name.toString());
        QVERIFY2(!QDir(corpusDir() + u'/' + target.name).isEmpty(QDir::Files),
                 qPrintable(u"no corpus for "_s + target.name));
    }
    for (const QString &folder : folders)
        QVERIFY2(names.contains(folder), qPrintable(u"corpus of no target: "_s + folder));
}

void TestFuzzCorpus::replay_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");

    // Files are gathered at every depth and sorted, so the rows come in the same order on each
    // run.
    QDirIterator files(corpusDir(), QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (files.hasNext())
        paths.append(files.next());
    paths.sort();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // The target is the folder the file sits in directly: "version/x" under the root gives
        // target "version" and row "version/x".
        const QString target = info.dir().dirName();
        QTest::newRow(qPrintable(target + u'/' + info.fileName())) << target << path;
    }
}

void TestFuzzCorpus::replay()
{
    QFETCH(QString, target);
    QFETCH(QString, path);

    // checkNamed gives nullptr for a folder name that no target has, and the row fails here.
    const auto check = FuzzChecks::checkNamed(target);
    QVERIFY(check);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString problem = check(file.readAll());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestFuzzCorpus::wrongLinesRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // Each row breaks one rule of linesProblem. For example, "a\r\n" splits into "a" alone, so an
    // extra empty last line is refused, while in "a\r\n\r\n" the empty line between the two line
    // ends must be kept.
    QTest::newRow("lf kept in the line") << u"a\nb"_s << QStringList{u"a\nb"_s};
    QTest::newRow("cr lf split in two") << u"a\r\nb"_s << QStringList{u"a"_s, u"\nb"_s};
    QTest::newRow("empty line after the last line end")
        << u"a\r\n"_s << QStringList{u"a"_s, QString()};
    QTest::newRow("empty line after two line ends dropped")
        << u"a\r\n\r\n"_s << QStringList{u"a"_s};
    QTest::newRow("last line lost") << u"a\rb"_s << QStringList{u"a"_s};
    QTest::newRow("line end kept in the line") << u"a\rb"_s << QStringList{u"a\r"_s, u"b"_s};
    QTest::newRow("blank trimmed") << u" a\r\n"_s << QStringList{u"a"_s};
    QTest::newRow("line made up") << QString() << QStringList{u"a"_s};
}

void TestFuzzCorpus::wrongLinesRefused()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    const QByteArray utf8 = text.toUtf8();
    // The QByteArrays must outlive the views built on them below, because a QByteArrayView owns
    // nothing.
    QList<QByteArray> lineBytes;
    for (const QString &line : lines)
        lineBytes.append(line.toUtf8());
    const QList<QByteArrayView> lineViews(lineBytes.cbegin(), lineBytes.cend());
    QVERIFY(!FuzzChecks::linesProblem(utf8, lineViews).isEmpty());
}

void TestFuzzCorpus::blockChecked_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<bool>("accepted");

    // The rows are "a.com" without a number and "b.com" with the number "京".
    QTest::newRow("right block") << u"a.com----\r\nb.com----京\r\n\r\n共:2个域名\r\n"_s << true;
    QTest::newRow("row missing") << u"a.com----\r\n\r\n共:2个域名\r\n"_s << false;
    QTest::newRow("rows swapped") << u"b.com----京\r\na.com----\r\n\r\n共:2个域名\r\n"_s << false;
    // A right block uses CR LF throughout, has the empty line before the trailer, gives the row
    // count 2 in the trailer and ends the trailer with a line end.
    QTest::newRow("lf line ends") << u"a.com----\nb.com----京\n\n共:2个域名\n"_s << false;
    QTest::newRow("no empty line") << u"a.com----\r\nb.com----京\r\n共:2个域名\r\n"_s << false;
    QTest::newRow("wrong count") << u"a.com----\r\nb.com----京\r\n\r\n共:3个域名\r\n"_s << false;
    QTest::newRow("no line end after the trailer")
        << u"a.com----\r\nb.com----京\r\n\r\n共:2个域名"_s << false;
}

void TestFuzzCorpus::blockChecked()
{
    QFETCH(QString, block);
    QFETCH(bool, accepted);

    DomainListModel model;
    // NUL bytes separate the four cells "a.com", an empty number, "b.com" and the UTF-8 bytes of
    // the number named above. sizeof counts the literal's closing NUL, so one byte is taken off,
    // which keeps that NUL from separating one more, empty cell.
    static constexpr char rows[] = "a.com\0\0b.com\0\xe4\xba\xac";
    FuzzChecks::fillRows(model, QByteArrayView(rows, sizeof(rows) - 1));
    // This makes sure both rows exist before the block is judged, so a refusal can only come from
    // blockProblem.
    QCOMPARE(model.count(), 2);
    const QString problem = FuzzChecks::blockProblem(model, block);
    QVERIFY2(problem.isEmpty() == accepted, qPrintable(problem));
}

void TestFuzzCorpus::wrongVersionRefused_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("value");

    // In "duda:V1.1|" only "V1.1" stands between the key and the "|". The last row fails because
    // its value holds the key itself.
    QTest::newRow("terminator kept") << u"duda:V1.1|"_s << u"V1.1|"_s;
    QTest::newRow("not in the body") << u"duda:V1.1|"_s << u"V1.2"_s;
    QTest::newRow("no key before it") << u"V1.1|"_s << u"V1.1"_s;
    QTest::newRow("no terminator after it") << u"duda:V1.1"_s << u"V1.1"_s;
    QTest::newRow("runs over the next key") << u"duda:a duda:b|"_s << u"a duda:b"_s;
}

void TestFuzzCorpus::wrongVersionRefused()
{
    QFETCH(QString, body);
    QFETCH(QString, value);
    QVERIFY(!FuzzChecks::versionProblem(body, value).isEmpty());
}

void TestFuzzCorpus::verdictChecked_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("bei");
    QTest::addColumn<QString>("zt");
    QTest::addColumn<bool>("accepted");

    // After "/beianxinxi" comes the first ">", and the number runs from there to the next "<",
    // giving "京ICP备1号".
    const QString link = u"<a href=\"/beianxinxi/1.html\">京ICP备1号</a>"_s;
    QTest::newRow("number") << link << u"京ICP备1号"_s << u"查询完毕"_s << true;
    QTest::newRow("number with the wrong status")
        << link << u"京ICP备1号"_s << u"查询错误"_s << false;
    QTest::newRow("unknown where the page has a number")
        << link << u"未知"_s << u"查询错误"_s << false;
    // With no "<" after the number the page holds none, so only "未知" with "查询错误" fits.
    QTest::newRow("unknown where the page has none")
        << u"<a href=\"/beianxinxi/1.html\">京ICP备1号"_s << u"未知"_s << u"查询错误"_s << true;
    QTest::newRow("no marker at all") << u"<p>维护中</p>"_s << u"未知"_s << u"查询错误"_s << true;
    // The text after the first ">" is "y>z", and a second ">" comes before the "<", so the page
    // holds no number and "z" is refused.
    QTest::newRow("piece after a second \">\"")
        << u"/beianxinxi x>y>z<"_s << u"z"_s << u"查询完毕"_s << false;
    // The next marker comes before any "<", so the first marker yields nothing and "b" may not be
    // taken from the second.
    QTest::newRow("piece after the next marker")
        << u"/beianxinxi>a/beianxinxi>b<"_s << u"b"_s << u"查询完毕"_s << false;
    QTest::newRow("number with blanks kept")
        << u"/beianxinxi> 京ICP备1号 <"_s << u" 京ICP备1号 "_s << u"查询完毕"_s << true;
    QTest::newRow("number trimmed")
        << u"/beianxinxi> 京ICP备1号 <"_s << u"京ICP备1号"_s << u"查询完毕"_s << false;
    QTest::newRow("third status") << link << u"未知"_s << u"查询中"_s << false;
    QTest::newRow("number with its tag") << link << u"京ICP备1号</a"_s << u"查询完毕"_s << false;
    QTest::newRow("number not in the page") << link << u"京ICP备2号"_s << u"查询完毕"_s << false;
    QTest::newRow("piece before the marker")
        << u"<b>x</b>"_s + link << u"x"_s << u"查询完毕"_s << false;
    QTest::newRow("unregistered missed")
        << u"未备案"_s + link << u"京ICP备1号"_s << u"查询完毕"_s << false;
    // This page holds the marker that the row names as deleted, so an unknown verdict is refused.
    // The next row holds both markers, and the unregistered one is checked first.
    QTest::newRow("deleted missed") << u"color:#CCCCCC;"_s << u"未知"_s << u"查询错误"_s << false;
    QTest::newRow("unregistered wins")
        << u"color:#CCCCCC;未备案"_s << u"未备案"_s << u"查询完毕"_s << true;
}

void TestFuzzCorpus::verdictChecked()
{
    QFETCH(QString, page);
    QFETCH(QString, bei);
    QFETCH(QString, zt);
    QFETCH(bool, accepted);
    const QString problem = FuzzChecks::verdictProblem(page, bei, zt);
    QVERIFY2(problem.isEmpty() == accepted, qPrintable(problem));
}

void TestFuzzCorpus::wrongSourceRefused_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error");

    const QByteArray file = "url = http://q.example/{domain}\n";
    const QString path = u"/fuzz/input.conf"_s;
    QTest::newRow("address without the domain's place")
        << file << u"http://q.example/"_s << QString();
    QTest::newRow("address of another scheme")
        << file << u"ftp://q.example/{domain}"_s << QString();
    QTest::newRow("error without a line") << file << QString() << u"来源文件 %1：坏了"_s.arg(path);
    QTest::newRow("error past the last line")
        << file << QString() << u"来源文件 %1 第 3 行：坏了"_s.arg(path);
    QTest::newRow("error not naming the file") << file << QString() << u"第 1 行：坏了"_s;
}

void TestFuzzCorpus::wrongSourceRefused()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, url);
    QFETCH(QString, error);
    // The untouched read must pass first, so the refusal afterwards can come only from the one
    // change made to it.
    SourceFile::Read read = SourceFile::parse(input, u"/fuzz/input.conf"_s);
    QVERIFY(read.ok());
    QVERIFY(FuzzChecks::sourceProblem(input, read).isEmpty());
    if (error.isEmpty()) {
        read.source.url = url;
    } else {
        // An error with an emptied source makes a failed read whose only fault is the wording of
        // its error.
        read.source = Source();
        read.error = error;
    }
    QVERIFY(!FuzzChecks::sourceProblem(input, read).isEmpty());
}

void TestFuzzCorpus::wrongJsonAnswerRefused_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<Answer>("answer");

    // Sets the source name a registry json answer must carry, which the "no source named" row
    // leaves out.
    const auto named = [](Answer answer) {
        answer.source = u"registry-json"_s;
        return answer;
    };
    Answer lineBreak = named(Answer::registered(u"京ICP备\n1号"_s));
    Answer surrogate = named(Answer::registered(u"京ICP备1号"_s));
    // A lone high surrogate is half a pair and has no UTF-8 form.
    surrogate.holder = QString(QChar(0xd800));
    Answer plainUnknown = named(Answer::of(Answer::Kind::Unknown));
    QTest::newRow("registered without a number")
        << QByteArray("{}") << named(Answer::registered(QString()));
    QTest::newRow("number breaks a line") << QByteArray("{}") << lineBreak;
    QTest::newRow("holder with half a pair") << QByteArray("{}") << surrogate;
    // HTML is not a JSON document, so Unregistered may not come from it.
    QTest::newRow("unregistered from no json")
        << QByteArray("<p>未备案</p>") << named(Answer::of(Answer::Kind::Unregistered));
    // This Unknown has the source name set and nothing more, so nothing in it marks it as not
    // understood.
    QTest::newRow("unknown without the reason") << QByteArray("x") << plainUnknown;
    QTest::newRow("no source named") << QByteArray("x") << Answer::of(Answer::Kind::Unknown);
    // Only Registered, Unregistered and Unknown are allowed, so Deleted and NoPage are refused
    // whatever the input.
    QTest::newRow("deleted") << QByteArray("{}") << named(Answer::of(Answer::Kind::Deleted));
    QTest::newRow("no page") << QByteArray("{}") << named(Answer::of(Answer::Kind::NoPage));
}

void TestFuzzCorpus::wrongJsonAnswerRefused()
{
    QFETCH(QByteArray, input);
    QFETCH(Answer, answer);
    QVERIFY(!FuzzChecks::jsonAnswerProblem(input, answer).isEmpty());
}

QTEST_GUILESS_MAIN(TestFuzzCorpus)
#include "tst_fuzzcorpus.moc"
