/*
 * Keeps one table row per address (its option, environment variable, built-in value and Chinese
 * names) and answers every per-address question by looking up that row. The checkers turn a
 * candidate value into a Chinese problem text, which is empty when the value is usable. resolve
 * walks the three addresses in enum order, taking the command line first, then a usable
 * environment value, then the built-in value. A refused environment value goes to warn before the
 * built-in value replaces it.
 */
#include "platform/Addresses.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

using namespace Qt::StringLiterals;

// The build-time defaults come from the CMake cache (BEIAN_DEFAULT_LOOKUP_HOST and the others).

namespace {

struct Address
{
    Addresses::Which which;
    QStringView option;
    const char *variable;
    const char *builtIn;
    QStringView name;  // how messages call it
    QStringView label; // what it is, in a list of the three
};

// Rows must stay in the order of Addresses::Which, since addressOf indexes this array by the
// enum's integer value.
constexpr Address kAddresses[] = {
    {Addresses::Which::LookupHost, u"lookup-host", "BEIAN_LOOKUP_HOST", BEIAN_DEFAULT_LOOKUP_HOST,
     u"备案查询网站的主机", u"备案查询网站"},
    {Addresses::Which::UpdateHost, u"update-host", "BEIAN_UPDATE_HOST", BEIAN_DEFAULT_UPDATE_HOST,
     u"更新服务器的主机", u"更新服务器"},
    {Addresses::Which::ForumUrl, u"forum-url", "BEIAN_FORUM_URL", BEIAN_DEFAULT_FORUM_URL,
     u"官方论坛的地址", u"官方论坛"},
};

const Address &addressOf(Addresses::Which which)
{
    return kAddresses[static_cast<int>(which)];
}

QString refusedLine(const Address &address, const QString &value, const QString &problem,
                    bool builtInSet)
{
    // The last clause tells whether the built-in address takes over or the address stays unset;
    // resolve decides this from whether the built-in value is empty.
    return u"环境变量 %1 的值“%2”不能用作%3：%4，%5。"_s.arg(
        QString::fromLatin1(address.variable), value, address.name.toString(), problem,
        builtInSet ? u"已改用内置地址"_s : u"视为未设置"_s);
}

QString hostProblem(QStringView value)
{
    if (value.isEmpty())
        return u"主机为空"_s;
    if (value.contains(u"://"))
        return u"这里只要主机（可带 :端口），不要“http://”之类的协议"_s;
    if (value.contains(u'/') || value.contains(u'?') || value.contains(u'#'))
        return u"这里只要主机（可带 :端口），不要路径"_s;
    // Group 1 is a dotted name or IPv4 address (a trailing dot is allowed), group 2 is the
    // bracketed IPv6 text, and group 3 is an optional port of one to five digits.
    static const QRegularExpression form(
        uR"(^(?:([A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\.?)|\[([0-9A-Fa-f:.]+)\])(?::([0-9]{1,5}))?$)"_s);
    const QRegularExpressionMatch match = form.match(value.toString());
    if (!match.hasMatch())
        return u"主机名只能由字母、数字、“-”和“.”组成，IPv6 地址须写在方括号内，端口写在“:”之后"_s;
    // The pattern admits up to five digits, so the range is checked here: "host:70000" and
    // "host:0" are refused, while "host:8080" passes.
    if (match.hasCaptured(3)) {
        const int port = match.capturedView(3).toInt();
        if (port < 1 || port > 65535)
            return u"端口须在 1 到 65535 之间"_s;
    }
    return {};
}

QString forumProblem(QStringView value)
{
    if (value.isEmpty())
        return u"地址为空"_s;
    const QUrl url(value.toString(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return u"须是以 http:// 或 https:// 开头的完整网址"_s;
    return {};
}

} // namespace

namespace Addresses {

QString problemWith(Which which, QStringView value)
{
    return which == Which::ForumUrl ? forumProblem(value) : hostProblem(value);
}

QString optionName(Which which)
{
    return addressOf(which).option.toString();
}

const char *environmentVariable(Which which)
{
    return addressOf(which).variable;
}

QString buildDefault(Which which)
{
    return QString::fromUtf8(addressOf(which).builtIn);
}

AddressSet buildDefaults()
{
    return {buildDefault(Which::LookupHost), buildDefault(Which::UpdateHost),
            buildDefault(Which::ForumUrl)};
}

QString buildDefaultsText(const AddressSet &builtIn)
{
    // A set whose three values are all empty gets the one "none built in" sentence instead of
    // three "not built in" parts.
    if (builtIn == AddressSet{})
        return u"内置地址：无（本程序构建时未内置任何地址）"_s;
    QStringList parts;
    for (Which which : kAll) {
        const QString &value = valueOf(builtIn, which);
        parts << addressOf(which).label.toString() + u' ' + (value.isEmpty() ? u"未内置"_s : value);
    }
    return u"内置地址："_s + parts.join(u"；"_s);
}

QString waysToSet(Which which)
{
    const Address &address = addressOf(which);
    const QString variable = QString::fromLatin1(address.variable);
    // The option is followed by the variable and then the variable minus its "BEIAN_" prefix. For
    // example, "BEIAN_FORUM_URL" yields "-DBEIAN_DEFAULT_FORUM_URL".
    return u"选项 --%1、环境变量 %2 或构建时的 -DBEIAN_DEFAULT_%3"_s.arg(
        address.option.toString(), variable, variable.mid(qsizetype(sizeof("BEIAN_") - 1)));
}

AddressSet resolve(const Given &commandLine, const QProcessEnvironment &environment,
                   const std::function<void(const QString &)> &warn)
{
    return resolve(commandLine, environment, warn, buildDefaults());
}

AddressSet resolve(const Given &commandLine, const QProcessEnvironment &environment,
                   const std::function<void(const QString &)> &warn, const AddressSet &builtIn)
{
    AddressSet addresses;
    for (Which which : kAll) {
        const Address &address = addressOf(which);
        QString &value = valueOf(addresses, which);
        // A command-line value is taken as it stands, with no problemWith check here.
        if (const std::optional<QString> &given = commandLine[static_cast<int>(which)]) {
            value = *given;
            continue;
        }
        // An unset or empty variable is no choice at all and says nothing.
        const QString fromEnvironment =
            environment.value(QString::fromLatin1(address.variable)).trimmed();
        if (!fromEnvironment.isEmpty()) {
            const QString problem = problemWith(which, fromEnvironment);
            if (problem.isEmpty()) {
                value = fromEnvironment;
                continue;
            }
            if (warn)
                warn(refusedLine(address, fromEnvironment, problem,
                                 !valueOf(builtIn, which).isEmpty()));
        }
        // This is reached both when the variable is unset or blank and when it was refused. An
        // empty built-in value leaves the address empty.
        value = valueOf(builtIn, which);
    }
    return addresses;
}

QString &valueOf(AddressSet &addresses, Which which)
{
    switch (which) {
    case Which::LookupHost:
        return addresses.lookupHost;
    case Which::UpdateHost:
        return addresses.updateHost;
    case Which::ForumUrl:
        // ForumUrl falls through to the return after the switch, so every path of the function
        // returns a reference.
        break;
    }
    return addresses.forumUrl;
}

const QString &valueOf(const AddressSet &addresses, Which which)
{
    // The const_cast only lets this overload reuse the switch above, and the result is handed back
    // as const.
    return valueOf(const_cast<AddressSet &>(addresses), which);
}

} // namespace Addresses
