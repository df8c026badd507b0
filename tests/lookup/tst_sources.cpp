// Sources: the built-in page, the reading of source files, and finding sources by name.
#include "TestFiles.h"

#include "lookup/RowLookup.h"
#include "lookup/Source.h"
#include "lookup/SourceCatalog.h"
#include "lookup/SourceFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A source file in key = value form. The # line is a comment, good splits at the colon into a
// field and a value, and records is a dotted path. readsTheExampleFile expects each of these to
// come back field by field.
const QByteArray kRegistryJson = "# a local registry query service\n"
                                 "url = http://127.0.0.1:16181/query/web?search={domain}\n"
                                 "answer = json\n"
                                 "good = code:200\n"
                                 "records = params.list\n"
                                 "domain = domain\n"
                                 "number = serviceLicence\n"
                                 "holder = unitName\n"
                                 "holder_kind = natureName\n"
                                 "approved = updateRecordTime\n";

// Three folders under one temporary one, searched in this order.
struct Folders
{
    // Owns the temporary tree, so all three folders and their files go away when a test's Folders
    // goes out of scope.
    QTemporaryDir root;
    QList<SourceCatalog::Folder> list;

    // Index 0 is user, 1 is system and 2 is installed, and path() and the tests rely on that
    // numbering.
    Folders()
    {
        for (const QString &name : {u"user"_s, u"system"_s, u"installed"_s}) {
            QDir(root.path()).mkpath(name);
            list.append({root.filePath(name), u"x"});
        }
    }
    // Joins with a forward slash, the same form the tests compare origins against.
    QString path(int folder, const QString &file) const { return list[folder].path + u'/' + file; }
};

} // namespace

// Checks the Source type, SourceFile parsing with its error messages, and SourceCatalog's
// resolving, listing and standard folders, each against files written into temporary folders. Most
// cases are data-driven: a _data slot supplies rows and the paired slot reads them with QFETCH.
class TestSources : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInPageAsksWhatRowLookupAsks_data();
    void builtInPageAsksWhatRowLookupAsks();
    void readsTheExampleFile();
    void shippedExamplesRead_data();
    void shippedExamplesRead();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void takesWhatAFileAllows_data();
    void takesWhatAFileAllows();
    void findsByNameInFolderOrder();
    void resolvesNamesFilesAndPage_data();
    void resolvesNamesFilesAndPage();
    void namesFromCommandLineOrEnvironment_data();
    void namesFromCommandLineOrEnvironment();
    void listsEverySourceWithItsPlace();
    void standardFoldersFollowXdg();
};

void TestSources::builtInPageAsksWhatRowLookupAsks_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("domain");
    // Hosts with a port or IPv6 brackets, and domains with mixed case, a trailing dot, Chinese
    // labels or a literal {domain}, must all yield the same address from both code paths.
    QTest::newRow("plain") << u"beian.example"_s << u"a.example"_s;
    QTest::newRow("host with port") << u"127.0.0.1:8080"_s << u"b.example"_s;
    QTest::newRow("ipv6 host") << u"[::1]:81"_s << u"c.example"_s;
    QTest::newRow("domain as the row holds it") << u"h.example"_s << u"A.Example."_s;
    QTest::newRow("chinese domain") << u"h.example"_s << u"例子.中国"_s;
    QTest::newRow("placeholder in the domain") << u"h.example"_s << u"{domain}"_s;
}

void TestSources::builtInPageAsksWhatRowLookupAsks()
{
    QFETCH(QString, host);
    QFETCH(QString, domain);
    const Source page = Source::builtInPage(host);
    // In the last row the domain itself reads {domain`}`. RowLookup::lookupAddress only appends
    // it, so addressFor must not expand the inserted text a second time if the two are to match.
    QCOMPARE(page.addressFor(domain), RowLookup::lookupAddress(host, domain));
    QCOMPARE(page.name, u"page"_s);
    QCOMPARE(page.kind, Source::Kind::Page);
    QVERIFY(page.isBuiltIn());
}

void TestSources::readsTheExampleFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"registry-json.conf"_s);
    QVERIFY(writeFile(path, kRegistryJson));

    const SourceFile::Read read = SourceFile::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error));
    const Source &source = read.source;
    // The name is the file name without .conf, and origin keeps the full path the file was read
    // from.
    QCOMPARE(source.name, u"registry-json"_s);
    QCOMPARE(source.origin, path);
    QCOMPARE(source.kind, Source::Kind::Json);
    QCOMPARE(source.addressFor(u"a.example"),
             u"http://127.0.0.1:16181/query/web?search=a.example"_s);
    QCOMPARE(source.goodField, u"code"_s);
    QCOMPARE(source.goodValue, u"200"_s);
    QCOMPARE(source.records, u"params.list"_s);
    QCOMPARE(source.domainField, u"domain"_s);
    QCOMPARE(source.numberField, u"serviceLicence"_s);
    QCOMPARE(source.holderField, u"unitName"_s);
    QCOMPARE(source.holderKindField, u"natureName"_s);
    QCOMPARE(source.approvedField, u"updateRecordTime"_s);
    // Neither delay nor jobs appears in the file, so both stay at -1.
    QCOMPARE(source.delayMs, -1);
    QCOMPARE(source.jobs, -1);
}

void TestSources::shippedExamplesRead_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Source::Kind>("kind");
    QTest::newRow("registry json") << u"registry-json.conf"_s << Source::Kind::Json;
    QTest::newRow("page example") << u"page-example.conf"_s << Source::Kind::Page;
}

void TestSources::shippedExamplesRead()
{
    QFETCH(QString, file);
    QFETCH(Source::Kind, kind);
    // BEIAN_SOURCE_EXAMPLES is a compile-time definition naming the folder of example files. Each
    // file must parse, have the expected kind and keep {domain} in its url.
    const SourceFile::Read read =
        SourceFile::read(QStringLiteral(BEIAN_SOURCE_EXAMPLES) + u'/' + file);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.source.kind, kind);
    QVERIFY(read.source.url.contains(u"{domain}"_s));
}

void TestSources::refusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("what"); // a piece of the message

    const QByteArray url = "url = http://q.example/{domain}\n";
    QTest::newRow("line without equals") << url + "answer json\n" << 2 << u"键 = 值"_s;
    QTest::newRow("line without key") << "# c\n= x\n" + url << 2 << u"键 = 值"_s;
    QTest::newRow("unknown key") << url + "\n\nformat = json\n" << 4 << u"未知的键“format”"_s;
    QTest::newRow("url without placeholder")
        << QByteArray("url = http://q.example/search\n") << 1 << u"{domain}"_s;
    QTest::newRow("url of ftp") << QByteArray("url = ftp://q.example/{domain}\n") << 1
                                << u"http:// 或 https://"_s;
    QTest::newRow("url without scheme")
        << QByteArray("url = q.example/{domain}\n") << 1 << u"http:// 或 https://"_s;
    QTest::newRow("kind that does not exist") << url + "answer = xml\n" << 2 << u"page 或 json"_s;
    // A missing required key is reported at the answer = json line. Here the comment and url come
    // first, so the answer line, and the cited line, is 3.
    QTest::newRow("json without records") << "# s\n" + url + "answer = json\nnumber = n\n"
                                          << 3 << u"records"_s;
    QTest::newRow("json without number") << url + "answer = json\nrecords = list\n"
                                         << 2 << u"number"_s;
    QTest::newRow("delay not a number") << url + "delay = soon\n" << 2 << u"delay 的值“soon”"_s;
    // Ranges are inclusive: delay takes 0 to 86400000 and jobs takes 1 to 64. So -1, 0 and 65 are
    // refused, while jobs = 64 elsewhere is accepted.
    QTest::newRow("delay negative") << url + "delay = -1\n" << 2 << u"0 到 86400000"_s;
    QTest::newRow("jobs zero") << url + "jobs = 0\n" << 2 << u"1 到 64"_s;
    QTest::newRow("jobs past the limit") << url + "jobs = 65\n" << 2 << u"1 到 64"_s;
    QTest::newRow("no url at all") << QByteArray("answer = page\n\n") << 2 << u"没有 url"_s;
    QTest::newRow("empty file") << QByteArray() << 1 << u"没有 url"_s;
    // A repeated key is cited at its second occurrence.
    QTest::newRow("key given twice") << url + url << 2 << u"重复"_s;
    QTest::newRow("empty value") << url + "jobs =\n" << 2 << u"值为空"_s;
    // good must hold field:value, so ok alone is refused on its own line, 3.
    QTest::newRow("good without colon")
        << url + "answer = json\ngood = ok\nrecords = r\nnumber = n\n"
        << 3 << u"字段:值"_s;
    // A records path may not contain an empty step, so a..b fails.
    QTest::newRow("path with an empty step") << url + "answer = json\nrecords = a..b\nnumber = n\n"
                                             << 3 << u"空的一节"_s;
    // records belongs to json sources only. This file has no answer line, so it is a page source.
    QTest::newRow("json key in a page source") << url + "records = list\n" << 2 << u"json"_s;
    QTest::newRow("invalid utf-8") << url + "# \xff\xfe\n" << 2 << u"UTF-8"_s;
    QTest::newRow("control character") << url + QByteArray("jobs = 1\x01\n") << 2 << u"控制字符"_s;
}

void TestSources::refusesBadFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, what);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"bad.conf"_s);
    QVERIFY(writeFile(path, text));

    const SourceFile::Read read = SourceFile::read(path);
    QVERIFY(!read.ok());
    QVERIFY2(read.error.contains(path), qPrintable(read.error));
    // Every refusal names the file, gives the line in the 第 N 行 form and contains the piece from
    // the data row. It also leaves the Source default-constructed.
    QVERIFY2(read.error.contains(u"第 %1 行"_s.arg(line)), qPrintable(read.error));
    QVERIFY2(read.error.contains(what), qPrintable(read.error));
    QCOMPARE(read.source, Source());
}

void TestSources::takesWhatAFileAllows_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("address"); // for a.example
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("jobs");

    // A byte-order mark, CRLF endings, leading blanks, a comment and spaces around the value are
    // all skipped. With no answer key the source is a page, and only {domain} is replaced, so &x=1
    // is kept.
    QTest::newRow("page by default, crlf, bom, blanks")
        << QByteArray("\xef\xbb\xbf  # note\r\n\r\n  url=https://q.example/s?d={domain}&x=1  \r\n")
        << u"https://q.example/s?d=a.example&x=1"_s << -1 << -1;
    // The upper bound jobs = 64 is accepted, and the last line may lack a newline.
    QTest::newRow("own pacing")
        << QByteArray("url = http://q.example/{domain}\ndelay = 250\njobs = 64\nanswer = page")
        << u"http://q.example/a.example"_s << 250 << 64;
    // The line is split at its first equals sign, so any later ones stay in the url.
    QTest::newRow("equals inside the value")
        << QByteArray("url = http://q.example/?a=b&d={domain}\n")
        << u"http://q.example/?a=b&d=a.example"_s << -1 << -1;
}

void TestSources::takesWhatAFileAllows()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, address);
    QFETCH(int, delay);
    QFETCH(int, jobs);
    // parse takes the bytes directly, and from the path only the name mine is checked here.
    const SourceFile::Read read = SourceFile::parse(text, u"/x/mine.conf"_s);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.source.name, u"mine"_s);
    QCOMPARE(read.source.addressFor(u"a.example"), address);
    QCOMPARE(read.source.delayMs, delay);
    QCOMPARE(read.source.jobs, jobs);
}

void TestSources::findsByNameInFolderOrder()
{
    Folders folders;
    // reg exists in the system and installed folders, and other exists only in installed. Names
    // resolve in the order given, each to its first match in folder order.
    QVERIFY(writeFile(folders.path(1, u"reg.conf"_s), "url = http://system.example/{domain}\n"));
    QVERIFY(writeFile(folders.path(2, u"reg.conf"_s), "url = http://installed.example/{domain}\n"));
    QVERIFY(writeFile(folders.path(2, u"other.conf"_s), "url = http://other.example/{domain}\n"));

    SourceCatalog::Resolved resolved =
        SourceCatalog::resolveSources({u"reg"_s, u"other"_s}, QString(), folders.list);
    QVERIFY2(resolved.ok(), qPrintable(resolved.error));
    QCOMPARE(resolved.sources.size(), 2);
    // reg comes from folder 1, not 2, because system is searched before installed.
    QCOMPARE(resolved.sources[0].origin, folders.path(1, u"reg.conf"_s));
    QCOMPARE(resolved.sources[1].name, u"other"_s);

    // The user's own file comes before the system's.
    QVERIFY(writeFile(folders.path(0, u"reg.conf"_s), "url = http://user.example/{domain}\n"));
    resolved = SourceCatalog::resolveSources({u"reg"_s}, QString(), folders.list);
    QVERIFY2(resolved.ok(), qPrintable(resolved.error));
    // The user copy now shadows the system one, which shows in its address for d.
    QCOMPARE(resolved.sources[0].addressFor(u"d"), u"http://user.example/d"_s);
}

void TestSources::resolvesNamesFilesAndPage_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("expected"); // names of the sources
    QTest::addColumn<QString>("error");        // a piece of the error

    // An empty name list is not an error and yields no sources.
    QTest::newRow("nothing") << QStringList() << QString() << QStringList() << QString();
    QTest::newRow("page with host")
        << QStringList{u"page"_s} << u"h.example"_s << QStringList{u"page"_s} << QString();
    // The built-in page needs a host, and without one the error points to --lookup-host.
    QTest::newRow("page without host")
        << QStringList{u"page"_s} << QString() << QStringList() << u"--lookup-host"_s;
    QTest::newRow("page and a named one") << QStringList{u"page"_s, u"good"_s} << u"h.example"_s
                                          << QStringList{u"page"_s, u"good"_s} << QString();
    // A full path is read as a file, and the source is named after that file, direct.
    QTest::newRow("file by path") << QStringList{u"@/elsewhere/direct.conf"_s} << QString()
                                  << QStringList{u"direct"_s} << QString();
    // Resolution is all or nothing: good would resolve, but the unknown name leaves the list
    // empty.
    QTest::newRow("unknown name") << QStringList{u"good"_s, u"nosuch"_s} << QString()
                                  << QStringList() << u"“nosuch”"_s;
    // A name that begins with a dot is refused outright.
    QTest::newRow("name that climbs out")
        << QStringList{u"..hidden"_s} << QString() << QStringList() << u"不能以“.”开头"_s;
    QTest::newRow("a bad file stops all")
        << QStringList{u"good"_s, u"broken"_s} << QString() << QStringList() << u"第 1 行"_s;
    QTest::newRow("missing file by path")
        << QStringList{u"@/elsewhere/none.conf"_s} << QString() << QStringList() << u"无法读取"_s;
    // good and the path to user/good.conf name the same file, which counts as a duplicate.
    QTest::newRow("same source twice") << QStringList{u"good"_s, u"@/user/good.conf"_s} << QString()
                                       << QStringList() << u"来源重复"_s;
}

void TestSources::resolvesNamesFilesAndPage()
{
    QFETCH(QStringList, names);
    QFETCH(QString, host);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);
    Folders folders;
    // elsewhere is not one of the searched folders, so direct.conf can be reached only by its
    // path.
    QDir(folders.root.path()).mkpath(u"elsewhere"_s);
    QVERIFY(writeFile(folders.path(0, u"good.conf"_s), "url = http://g.example/{domain}\n"));
    QVERIFY(writeFile(folders.path(1, u"broken.conf"_s), "url = http://g.example/\n"));
    QVERIFY(writeFile(folders.root.filePath(u"elsewhere/direct.conf"_s),
                      "url = http://d.example/{domain}\n"));
    // "@" stands for the temporary folder.
    for (QString &name : names)
        name.replace(u"@"_s, folders.root.path());

    const SourceCatalog::Resolved resolved =
        SourceCatalog::resolveSources(names, host, folders.list);
    QStringList got;
    for (const Source &source : resolved.sources)
        got << source.name;
    QCOMPARE(got, expected);
    // got is compared for both kinds of row, so failing rows also prove that no source is
    // returned.
    if (error.isEmpty())
        QVERIFY2(resolved.ok(), qPrintable(resolved.error));
    else
        QVERIFY2(resolved.error.contains(error), qPrintable(resolved.error));
}

void TestSources::namesFromCommandLineOrEnvironment_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("variable"); // null: unset
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("neither") << QStringList() << QString() << QStringList();
    // BEIAN_SOURCES is split at commas, each piece is trimmed, and empty pieces are dropped, so
    // page, reg ,,x.conf gives three names.
    QTest::newRow("environment") << QStringList() << u"page, reg ,,x.conf"_s
                                 << QStringList{u"page"_s, u"reg"_s, u"x.conf"_s};
    // Names given on the command line replace the variable entirely rather than joining it.
    QTest::newRow("command line wins")
        << QStringList{u"reg"_s} << u"page"_s << QStringList{u"reg"_s};
    // A variable holding only a comma and spaces yields no names.
    QTest::newRow("empty variable") << QStringList() << u" , "_s << QStringList();
}

void TestSources::namesFromCommandLineOrEnvironment()
{
    QFETCH(QStringList, given);
    QFETCH(QString, variable);
    QFETCH(QStringList, expected);
    // A default QProcessEnvironment is empty, so the variable exists only when the row supplies a
    // non-null value.
    QProcessEnvironment environment;
    if (!variable.isNull())
        environment.insert(u"BEIAN_SOURCES"_s, variable);
    QCOMPARE(SourceCatalog::namesToUse(given, environment), expected);
}

void TestSources::listsEverySourceWithItsPlace()
{
    Folders folders;
    QVERIFY(writeFile(folders.path(0, u"reg.conf"_s), "url = http://u.example/{domain}\n"));
    QVERIFY(writeFile(folders.path(2, u"reg.conf"_s), "url = http://i.example/{domain}\n"));
    QVERIFY(writeFile(folders.path(2, u"broken.conf"_s), "nonsense\n"));
    QVERIFY(writeFile(folders.path(2, u"notes.txt"_s), "not a source\n"));

    // The listing starts with the built-in page, followed by every .conf file in folder order.
    // notes.txt is skipped, which leaves four entries.
    const QList<SourceCatalog::Listed> listed =
        SourceCatalog::listSources(u"h.example"_s, folders.list);
    QCOMPARE(listed.size(), 4);
    QCOMPARE(listed[0].name, u"page"_s);
    // The page's origin is its address template on the given host.
    QCOMPARE(listed[0].origin, u"http://h.example/search/{domain}"_s);
    QVERIFY(listed[0].note.isEmpty());
    QCOMPARE(listed[1].origin, folders.path(0, u"reg.conf"_s));
    QVERIFY(!listed[1].hidden);
    QCOMPARE(listed[2].name, u"broken"_s);
    // A file that fails to parse is still listed under its name, with the parse error as its note.
    QVERIFY(listed[2].note.contains(u"第 1 行"_s));
    QCOMPARE(listed[3].origin, folders.path(2, u"reg.conf"_s));
    // The installed reg is hidden because the user folder's reg, listed earlier, already takes
    // that name.
    QVERIFY(listed[3].hidden);

    // With an empty host, the text carries the 尚未设置主机 notice and shows paths with native
    // separators.
    const QString text = SourceCatalog::listingText(QString(), folders.list);
    QVERIFY(text.contains(u"尚未设置主机"_s));
    QVERIFY(text.contains(QDir::toNativeSeparators(folders.path(2, u"broken.conf"_s))));
}

void TestSources::standardFoldersFollowXdg()
{
    QProcessEnvironment environment;
    environment.insert(u"HOME"_s, u"/home/someone"_s);
    // With only HOME set, the first folder falls back to HOME/.config. The second is the fixed
    // /etc folder, and the third derives from the program folder /opt/bb/bin.
    QList<SourceCatalog::Folder> folders =
        SourceCatalog::standardFolders(environment, u"/opt/bb/bin"_s);
    QCOMPARE(folders.size(), 3);
    QCOMPARE(folders[0].path, u"/home/someone/.config/beian-batch/sources"_s);
    QCOMPARE(folders[1].path, u"/etc/beian-batch/sources"_s);
    QVERIFY2(folders[2].path.endsWith(u"/share/beian-batch/sources"_s),
             qPrintable(folders[2].path));
    // Relative to the program, so that a moved prefix keeps its examples.
    QVERIFY2(folders[2].path.startsWith(u"/opt/bb/"_s), qPrintable(folders[2].path));

    environment.insert(u"XDG_CONFIG_HOME"_s, u"/cfg"_s);
    // Setting XDG_CONFIG_HOME moves the first folder under /cfg.
    folders = SourceCatalog::standardFolders(environment, u"/opt/bb/bin"_s);
    QCOMPARE(folders[0].path, u"/cfg/beian-batch/sources"_s);
}

QTEST_GUILESS_MAIN(TestSources)
#include "tst_sources.moc"
