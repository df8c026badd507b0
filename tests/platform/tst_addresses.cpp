// Where each of the three addresses comes from: the command line, the environment, the build.
#include "platform/Addresses.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Addresses::Which;

Q_DECLARE_METATYPE(Addresses::Which)
Q_DECLARE_METATYPE(AddressSet)

class TestAddresses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void precedence_data();
    void precedence();
    void buildDefaultsAreTheConfiguredOnes();
    void builtInAddresses_data();
    void builtInAddresses();
    void builtInAddressesInHelp_data();
    void builtInAddressesInHelp();
    void problems_data();
    void problems();
    void waysToSet_data();
    void waysToSet();
};

void TestAddresses::precedence_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<QString>("option");      // empty: not given
    QTest::addColumn<QString>("environment"); // empty: unset
    QTest::addColumn<QString>("expected");    // empty: the build's default

    const struct
    {
        const char *name;
        Which which;
        QString good;
        QString other;
        QString bad;
    } kinds[] = {
        {"lookup", Which::LookupHost, u"127.0.0.1:8080"_s, u"lookup.test"_s,
         u"http://lookup.test/"_s},
        {"update", Which::UpdateHost, u"[::1]:81"_s, u"update.test"_s, u"update.test/version"_s},
        {"forum", Which::ForumUrl, u"https://forum.test/"_s, u"http://other.test/"_s,
         u"ftp://forum.test/"_s},
    };
    for (const auto &k : kinds) {
        const auto row = [&](const char *what, const QString &option, const QString &environment,
                             const QString &expected) {
            QTest::addRow("%s: %s", k.name, what) << k.which << option << environment << expected;
        };
        row("nothing given", QString(), QString(), QString());
        row("environment", QString(), k.other, k.other);
        row("option", k.good, QString(), k.good);
        row("option over environment", k.good, k.other, k.good);
        row("malformed environment gives the default", QString(), k.bad, QString());
        row("blank environment gives the default", QString(), u"  "_s, QString());
    }
}

void TestAddresses::precedence()
{
    QFETCH(Which, which);
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, expected);

    Addresses::Given given;
    if (!option.isEmpty())
        given[static_cast<size_t>(which)] = option;
    QProcessEnvironment variables;
    if (!environment.isEmpty())
        variables.insert(QString::fromLatin1(Addresses::environmentVariable(which)), environment);
    QStringList warnings;
    const AddressSet addresses = Addresses::resolve(
        given, variables, [&warnings](const QString &warning) { warnings.append(warning); });
    QCOMPARE(Addresses::valueOf(addresses, which),
             expected.isEmpty() ? Addresses::buildDefault(which) : expected);
    // A malformed environment value is named; a blank one is no choice and says nothing.
    const bool refused = !environment.trimmed().isEmpty() && option.isEmpty() && expected.isEmpty();
    QCOMPARE(warnings.size(), refused ? 1 : 0);
    if (refused)
        QVERIFY2(warnings.constFirst().contains(environment), qPrintable(warnings.constFirst()));

    // The other two addresses are untouched by it.
    for (Which other : Addresses::kAll) {
        if (other != which)
            QCOMPARE(Addresses::valueOf(addresses, other), Addresses::buildDefault(other));
    }
}

void TestAddresses::buildDefaultsAreTheConfiguredOnes()
{
    // The values of the CMake cache this build was configured with.
    QCOMPARE(Addresses::buildDefault(Which::LookupHost),
             QStringLiteral(BEIAN_EXPECTED_LOOKUP_HOST));
    QCOMPARE(Addresses::buildDefault(Which::UpdateHost),
             QStringLiteral(BEIAN_EXPECTED_UPDATE_HOST));
    QCOMPARE(Addresses::buildDefault(Which::ForumUrl), QStringLiteral(BEIAN_EXPECTED_FORUM_URL));
    const AddressSet resolved = Addresses::resolve({}, QProcessEnvironment(), {});
    QCOMPARE(resolved, (AddressSet{QStringLiteral(BEIAN_EXPECTED_LOOKUP_HOST),
                                   QStringLiteral(BEIAN_EXPECTED_UPDATE_HOST),
                                   QStringLiteral(BEIAN_EXPECTED_FORUM_URL)}));
}

void TestAddresses::builtInAddresses_data()
{
    QTest::addColumn<QString>("builtIn");     // empty: the build sets none
    QTest::addColumn<QString>("option");      // empty: not given
    QTest::addColumn<QString>("environment"); // empty: unset
    QTest::addColumn<QString>("expected");    // empty: not set
    QTest::addColumn<QString>("warning");     // a piece of the warning; empty: none

    const QString set = u"lookup.distributor.test:8080"_s;
    QTest::newRow("none built in, nothing given: not set")
        << QString() << QString() << QString() << QString() << QString();
    QTest::newRow("none built in, environment")
        << QString() << QString() << u"env.test"_s << u"env.test"_s << QString();
    QTest::newRow("none built in, option")
        << QString() << u"opt.test"_s << QString() << u"opt.test"_s << QString();
    QTest::newRow("none built in, malformed environment: not set")
        << QString() << QString() << u"http://env.test/"_s << QString() << u"视为未设置"_s;
    QTest::newRow("built in, nothing given") << set << QString() << QString() << set << QString();
    QTest::newRow("built in, environment over it")
        << set << QString() << u"env.test"_s << u"env.test"_s << QString();
    QTest::newRow("built in, option over it")
        << set << u"opt.test"_s << u"env.test"_s << u"opt.test"_s << QString();
    QTest::newRow("built in, malformed environment gives it")
        << set << QString() << u"env.test/x"_s << set << u"已改用内置地址"_s;
}

void TestAddresses::builtInAddresses()
{
    QFETCH(QString, builtIn);
    QFETCH(QString, option);
    QFETCH(QString, environment);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    Addresses::Given given;
    if (!option.isEmpty())
        given[0] = option;
    QProcessEnvironment variables;
    if (!environment.isEmpty())
        variables.insert(u"BEIAN_LOOKUP_HOST"_s, environment);
    QStringList warnings;
    const AddressSet addresses = Addresses::resolve(
        given, variables, [&warnings](const QString &line) { warnings.append(line); },
        AddressSet{builtIn, {}, {}});

    QCOMPARE(addresses, (AddressSet{expected, {}, {}}));
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty())
        QVERIFY2(warnings.constFirst().contains(warning), qPrintable(warnings.constFirst()));
}

void TestAddresses::builtInAddressesInHelp_data()
{
    QTest::addColumn<AddressSet>("builtIn");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("absent"); // a piece that must not show

    QTest::newRow("none") << AddressSet{} << QStringList{u"内置地址：无"_s, u"未内置任何地址"_s}
                          << u"备案查询网站"_s;
    QTest::newRow("all three") << AddressSet{u"l.test"_s, u"u.test:81"_s, u"https://f.test/"_s}
                               << QStringList{u"备案查询网站 l.test"_s, u"更新服务器 u.test:81"_s,
                                              u"官方论坛 https://f.test/"_s}
                               << u"未内置"_s;
    QTest::newRow("the lookup site only")
        << AddressSet{u"l.test"_s, {}, {}}
        << QStringList{u"备案查询网站 l.test"_s, u"更新服务器 未内置"_s, u"官方论坛 未内置"_s}
        << u"无"_s;
}

void TestAddresses::builtInAddressesInHelp()
{
    QFETCH(AddressSet, builtIn);
    QFETCH(QStringList, pieces);
    QFETCH(QString, absent);

    const QString text = Addresses::buildDefaultsText(builtIn);
    for (const QString &piece : pieces)
        QVERIFY2(text.contains(piece), qPrintable(text));
    QVERIFY2(!text.contains(absent), qPrintable(text));
    QVERIFY2(!text.contains(u'\n'), qPrintable(text));
}

void TestAddresses::problems_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");

    const Which host = Which::LookupHost;
    const Which forum = Which::ForumUrl;
    QTest::newRow("name") << host << u"beian.example"_s << true;
    QTest::newRow("name with port") << host << u"beian.example:8080"_s << true;
    QTest::newRow("IPv4 with port") << host << u"127.0.0.1:65535"_s << true;
    QTest::newRow("IPv6 in brackets") << host << u"[::1]:8080"_s << true;
    QTest::newRow("empty host") << host << QString() << false;
    QTest::newRow("scheme") << host << u"http://beian.example"_s << false;
    QTest::newRow("path") << host << u"beian.example/search"_s << false;
    QTest::newRow("query") << host << u"beian.example?a"_s << false;
    QTest::newRow("blank inside") << host << u"beian example"_s << false;
    QTest::newRow("port zero") << host << u"beian.example:0"_s << false;
    QTest::newRow("port too big") << host << u"beian.example:65536"_s << false;
    QTest::newRow("empty port") << host << u"beian.example:"_s << false;
    QTest::newRow("user part") << host << u"me@beian.example"_s << false;
    QTest::newRow("http forum") << forum << u"http://bbs.example/"_s << true;
    QTest::newRow("https forum with path") << forum << u"https://bbs.example/forum"_s << true;
    QTest::newRow("empty forum") << forum << QString() << false;
    QTest::newRow("forum without scheme") << forum << u"bbs.example"_s << false;
    QTest::newRow("ftp forum") << forum << u"ftp://bbs.example/"_s << false;
    QTest::newRow("javascript forum") << forum << u"javascript:alert(1)"_s << false;
    QTest::newRow("file forum") << forum << u"file:///etc/passwd"_s << false;
}

void TestAddresses::problems()
{
    QFETCH(Which, which);
    QFETCH(QString, value);
    QFETCH(bool, accepted);

    const QString problem = Addresses::problemWith(which, value);
    QCOMPARE(problem.isEmpty(), accepted);
    if (!accepted) {
        // Said in Chinese, not in the words of a library.
        QVERIFY2(
            std::any_of(problem.begin(), problem.end(),
                        [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; }),
            qPrintable(problem));
    }
}

void TestAddresses::waysToSet_data()
{
    QTest::addColumn<Which>("which");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lookup") << Which::LookupHost
                            << u"选项 --lookup-host、环境变量 BEIAN_LOOKUP_HOST 或构建时的 "
                               u"-DBEIAN_DEFAULT_LOOKUP_HOST"_s;
    QTest::newRow("update") << Which::UpdateHost
                            << u"选项 --update-host、环境变量 BEIAN_UPDATE_HOST 或构建时的 "
                               u"-DBEIAN_DEFAULT_UPDATE_HOST"_s;
    QTest::newRow("forum") << Which::ForumUrl
                           << u"选项 --forum-url、环境变量 BEIAN_FORUM_URL 或构建时的 "
                              u"-DBEIAN_DEFAULT_FORUM_URL"_s;
}

void TestAddresses::waysToSet()
{
    QFETCH(Which, which);
    QFETCH(QString, expected);
    QCOMPARE(Addresses::waysToSet(which), expected);
}

QTEST_GUILESS_MAIN(TestAddresses)
#include "tst_addresses.moc"
