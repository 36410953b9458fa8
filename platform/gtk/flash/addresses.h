#pragma once
// What the Flash piece's parts share about addresses, paths and the hosts of its schemes.

#include <glib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gtk/flash/flash-internal.h"
#include "platform/gtk/flash/flash.h"
#include "platform/gtk/glib-handles.h"

namespace zelmora::gtk::flash {

using UriPtr = GUriPtr;

// Past the longest address the program opens (2 MB); a page's own longer ones are refused by
// the web view.
inline constexpr std::size_t kLongestLookedAtAddress = 4 * 1024 * 1024;
// Hosts inside the two schemes. A player page runs at a host of its own store (see storeHost).
inline constexpr std::string_view kLocalHost = "local";  // zelmora-flash://local/…: pages' embeds
inline constexpr std::string_view kRuffleHost = "ruffle";  // zelmora-ruffle://ruffle/…
inline constexpr std::string_view kWebHost = "web";  // zelmora-ruffle://web/…: no movie granted
inline constexpr std::string_view kPlayerPath = "/player.html";
inline constexpr std::string_view kFilePrefix = "/file/";
inline constexpr std::string_view kGetPrefix = "/get/";
// The script world of keys.js: no page script reaches into it.
inline constexpr char kKeysWorld[] = "zelmora-flash-keys";

// The path with its links, "." and ".." resolved; nullopt when it names nothing.
std::optional<std::string> resolved(const std::string& path);
using ::zelmora::flash::folderOf;
using ::zelmora::flash::hiddenBelow;
// The resolved folder of the running program.
std::string programDir();
// A URI parsed as it is written (escapes kept); null when it is none.
UriPtr parseUri(const std::string& uri);
std::string lower(std::string s);
// The scheme of a URI in lower case, empty when it has none.
std::string schemeOf(const std::string& uri);
// The local path of a file:// URI, empty for anything else or a malformed one.
std::string pathOfFileUri(const std::string& uri);
std::string unescape(std::string_view s);
std::string escapeComponent(const std::string& s);
// "http://host:port" for an http(s) URI, the form the proxy compares against; empty otherwise.
std::string originOf(const std::string& uri);
// A file's bytes, empty when it cannot be read.
std::string readFile(const std::string& path);
bool isRegularFile(const std::string& path);
// The first bytes of a regular file, without waiting on a FIFO or a device named like a movie.
std::string readHead(const std::string& path, std::size_t most);
// The value of a query parameter of uri, empty when it has none.
std::string queryParam(GUri* uri, const char* name);
// An address of one of the two internal schemes.
bool isInternalUri(const std::string& uri);
// An address as WebKit would send it: default ports, an empty path and escapes do not make it
// another address.
std::string comparable(const std::string& uri);
// The sandbox's name, for the debug log and the player page.
const char* sandboxName(Sandbox sandbox);
// The host of a URI in lower case, empty when it has none.
std::string hostOf(const std::string& uri);
// The host a granted movie's player page runs at (one store per sandbox and place); empty for a
// grant of no movie.
std::string storeHost(const Grant& grant);
// A host storeHost() makes for the scheme, or the one of a player page of no grant.
bool isStoreHost(const std::string& scheme, std::string_view host);

}  // namespace zelmora::gtk::flash
