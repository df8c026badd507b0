// Where each of the three addresses comes from: the command line, the environment, the build.
#include "platform/Addresses.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Addresses::Which;

Q_DECLARE_METATYPE(Addresses::Which)

class TestAddresses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void precedence_data();
    void precedence();
    void buildDefaultsAreTheConfiguredOnes();
    void problems_data();
    void problems();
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

QTEST_GUILESS_MAIN(TestAddresses)
#include "tst_addresses.moc"
