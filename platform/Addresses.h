#pragma once

#include <QString>

// The three addresses the program talks to. Each has a placeholder default under the reserved
// .example domain and can be pointed elsewhere (a mirror, a local test server) through the
// environment.
namespace Addresses {

// Host (optionally with :port) of the registration lookup site; BEIAN_LOOKUP_HOST.
QString lookupHost();
// Host (optionally with :port) of the update server; BEIAN_UPDATE_HOST.
QString updateHost();
// Root address of the forum site; BEIAN_FORUM_URL.
QString forumUrl();

} // namespace Addresses
