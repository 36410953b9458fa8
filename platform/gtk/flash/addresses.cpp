#include "platform/gtk/flash/addresses.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/gtk/flash/flash.h"
#include "platform/gtk/glib-handles.h"
#include "platform/text.h"

namespace zelmora::gtk::flash {

using platform::text::endsWithNoCase;

std::optional<std::string> resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return std::nullopt;
  return std::string(buffer);
}

std::string programDir() {
  auto exe = resolved("/proc/self/exe");
  return exe ? folderOf(*exe) : std::string(".");
}

UriPtr parseUri(const std::string& uri) {
  return UriPtr(g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string schemeOf(const std::string& uri) {
  GCharPtr scheme(g_uri_parse_scheme(uri.c_str()));
  return scheme ? lower(scheme.get()) : std::string();
}

// The local path of a file:// URI, empty for anything else or a malformed one.
std::string pathOfFileUri(const std::string& uri) {
  if (schemeOf(uri) != "file") return {};
  GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  return path ? std::string(path.get()) : std::string();
}

std::string unescape(std::string_view s) {
  GCharPtr out(g_uri_unescape_segment(s.data(), s.data() + s.size(), nullptr));
  return out ? std::string(out.get()) : std::string();
}

std::string escapeComponent(const std::string& s) {
  GCharPtr out(g_uri_escape_string(s.c_str(), nullptr, FALSE));
  return out.get();
}

// "http://host:port" for an http(s) URI, the form the proxy compares against.
std::string originOf(const std::string& uri) {
  auto parsed = parseUri(uri);
  if (!parsed) return {};
  std::string scheme = lower(g_uri_get_scheme(parsed.get()));
  const char* host = g_uri_get_host(parsed.get());
  if ((scheme != "http" && scheme != "https") || !host || !*host) return {};
  int port = g_uri_get_port(parsed.get());
  if (port < 0) port = scheme == "https" ? 443 : 80;
  return scheme + "://" + lower(host) + ":" + std::to_string(port);
}

std::string readFile(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) return {};
  GCharPtr owner(contents);
  return std::string(contents, length);
}

bool isRegularFile(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

// The first bytes of a regular file, without waiting on a FIFO or a device named like a movie.
std::string readHead(const std::string& path, std::size_t most) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    out.resize(most);
    ssize_t n = read(fd, out.data(), most);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  close(fd);
  return out;
}

std::string queryParam(GUri* uri, const char* name) {
  const char* query = g_uri_get_query(uri);
  if (!query) return {};
  GHashTable* params = g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr);
  if (!params) return {};
  auto* value = static_cast<const char*>(g_hash_table_lookup(params, name));
  std::string out = value ? value : "";
  g_hash_table_unref(params);
  return out;
}

bool isInternalUri(const std::string& uri) {
  std::string scheme = schemeOf(uri);
  return scheme == kLocalScheme || scheme == kPublicScheme;
}

// An address as WebKit would send it, so the program's own load is known again in its policy
// decision: default ports, an empty path and escapes do not make it another address.
std::string comparable(const std::string& uri) {
  GUriFlags flags =
      static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_SCHEME_NORMALIZE);
  UriPtr parsed(g_uri_parse(uri.c_str(), flags, nullptr));
  if (!parsed) return uri;
  GCharPtr text(g_uri_to_string(parsed.get()));
  GCharPtr plain(text ? g_uri_unescape_string(text.get(), nullptr) : nullptr);
  return plain ? std::string(plain.get()) : text ? std::string(text.get()) : uri;
}

const char* sandboxName(Sandbox sandbox) {
  switch (sandbox) {
    case Sandbox::LocalWithFilesystem: return "local-with-filesystem";
    case Sandbox::LocalWithNetwork: return "local-with-networking";
    case Sandbox::Remote: return "remote";
    case Sandbox::LocalPage: return "local-page";
    case Sandbox::None: break;
  }
  return "none";
}

std::string hostOf(const std::string& uri) {
  auto parsed = parseUri(uri);
  const char* host = parsed ? g_uri_get_host(parsed.get()) : nullptr;
  return host ? lower(host) : std::string();
}

static std::string digest(const std::string& text) {
  GCharPtr sum(g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.c_str(), -1));
  return std::string(sum.get()).substr(0, 32);
}

// The host a granted movie's player page runs at. Ruffle keeps a movie's saved data
// (SharedObjects) in its page's localStorage, and the engine keeps every store a page reaches
// per origin: so each folder of local movies that keep to files, the local movies with
// network, and each http server (scheme, host, port) play at an origin of their own, and no
// movie reads what a movie of another sandbox saved. Empty for a grant of no movie.
std::string storeHost(const Grant& grant) {
  switch (grant.sandbox()) {
    case Sandbox::LocalWithFilesystem: return "f" + digest(folderOf(grant.real()));
    case Sandbox::LocalWithNetwork: return "net";
    case Sandbox::Remote: return "w" + digest(originOf(grant.swf()));
    case Sandbox::LocalPage:
    case Sandbox::None: break;
  }
  return {};
}

// A host storeHost() makes for the scheme, or the one of a player page of no grant.
bool isStoreHost(const std::string& scheme, std::string_view host) {
  bool local = scheme == kLocalScheme;
  if (host == (local ? kLocalHost : kWebHost) || (local && host == "net")) return true;
  if (host.size() != 33 || host[0] != (local ? 'f' : 'w')) return false;
  return std::all_of(host.begin() + 1, host.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool isSwfAddress(const std::string& uri) {
  std::string scheme = schemeOf(uri);
  if (scheme != "file" && scheme != "http" && scheme != "https") return false;
  auto parsed = parseUri(uri);
  if (!parsed) return false;
  const char* path = g_uri_get_path(parsed.get());
  return path && endsWithNoCase(path, ".swf");
}

std::string swfAddressOf(const std::string& internalUri) {
  std::string scheme = schemeOf(internalUri);
  if (scheme != kLocalScheme && scheme != kPublicScheme) return {};
  auto uri = parseUri(internalUri);
  if (!uri) return {};
  const char* host = g_uri_get_host(uri.get());
  const char* path = g_uri_get_path(uri.get());
  // The host names the movie's store (whether the right one, the broker checks).
  if (!host || !isStoreHost(scheme, host) || !path || path != kPlayerPath) return {};
  return queryParam(uri.get(), "swf");
}

}  // namespace zelmora::gtk::flash
