#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>

// The three addresses the program talks to, resolved once when it starts and handed to the
// window, the batch mode and the update check.
struct AddressSet
{
    QString lookupHost; // host (optionally with :port) of the registration lookup site
    QString updateHost; // host (optionally with :port) of the update server
    QString forumUrl;   // root address of the forum site

    friend bool operator==(const AddressSet &, const AddressSet &) = default;
};

// Each address is taken, in this order, from the command line, from the environment, or from
// the default the program was built with. A value that cannot be the address it claims to be is
// passed over for the next source, with a word on standard error; the program never stops for
// it.
namespace Addresses {

enum class Which { LookupHost, UpdateHost, ForumUrl };
inline constexpr Which kAll[] = {Which::LookupHost, Which::UpdateHost, Which::ForumUrl};

// The values given on the command line, already checked; nullopt where none was given.
using Given = std::array<std::optional<QString>, 3>;

// The three addresses from the command line's values, the environment and the build.
// A refused environment value is reported through warn, in Chinese. An address that none of
// them names is empty: not set.
AddressSet resolve(const Given &commandLine, const QProcessEnvironment &environment,
                   const std::function<void(const QString &)> &warn);
// The same with other built-in addresses than this build's.
AddressSet resolve(const Given &commandLine, const QProcessEnvironment &environment,
                   const std::function<void(const QString &)> &warn, const AddressSet &builtIn);

QString &valueOf(AddressSet &addresses, Which which);
const QString &valueOf(const AddressSet &addresses, Which which);

// Why value cannot serve as this address, in Chinese, or an empty text when it can. A host is
// a name or an IPv4 address, or an IPv6 address in brackets, optionally followed by ":" and a
// port; the forum address is a full http or https address.
QString problemWith(Which which, QStringView value);

// The command-line option and the environment variable that set this address, and the value
// the build carries.
QString optionName(Which which);
const char *environmentVariable(Which which);
QString buildDefault(Which which);
AddressSet buildDefaults();

// What a build carries, in one line of Chinese for the help text: each address, or that it has
// none.
QString buildDefaultsText(const AddressSet &builtIn = buildDefaults());

// The three ways to set this address, in Chinese: "选项 --lookup-host、环境变量 BEIAN_LOOKUP_HOST
// 或构建时的 -DBEIAN_DEFAULT_LOOKUP_HOST".
QString waysToSet(Which which);

} // namespace Addresses
