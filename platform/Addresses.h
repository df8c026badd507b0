#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The three addresses the program talks to. Each is taken, in this order, from the command
// line, from the environment, or from the default the program was built with (placeholders
// under the reserved .example domain unless a distributor chose others). A value that cannot be
// the address it claims to be is passed over for the next source, with a word on standard
// error; the program never stops for it.
namespace Addresses {

enum class Which { LookupHost, UpdateHost, ForumUrl };

// Host (optionally with :port) of the registration lookup site; BEIAN_LOOKUP_HOST.
QString lookupHost();
// Host (optionally with :port) of the update server; BEIAN_UPDATE_HOST.
QString updateHost();
// Root address of the forum site; BEIAN_FORUM_URL.
QString forumUrl();

QString resolve(Which which);

// Why value cannot serve as this address, in Chinese, or an empty text when it can. A host is
// a name or an IPv4 address, or an IPv6 address in brackets, optionally followed by ":" and a
// port; the forum address is a full http or https address.
QString problemWith(Which which, QStringView value);

// The value given on the command line, already checked; nothing clears it.
void setCommandLineValue(Which which, std::optional<QString> value);

// The command-line option and the environment variable that set this address, and the value
// the build carries.
QString optionName(Which which);
const char *environmentVariable(Which which);
QString buildDefault(Which which);

} // namespace Addresses
