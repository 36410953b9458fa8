/*
 * Prepares bytes, error codes and addresses for the web view through stateless helpers that can be
 * called in any order. Each one does the GLib work here (charset conversion, error domains, URI
 * parsing) and leaves the final reading or wording to the webview functions. Input that cannot be
 * converted or parsed yields an empty or default value, not an error.
 */
#include "platform/gtk/web/web-support.h"

#include <gio/gio.h>
#include <glib.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

#include "platform/gtk/glib-handles.h"
#include "platform/html.h"
#include "platform/utf8.h"

namespace zelmora::gtk::web {
namespace {

std::string toUtf8(std::string_view bytes) {
  // UTF-8 is tried first because many UTF-8 sequences also decode as GB18030, only to different
  // characters. A NUL byte fails this check too, as the length is given.
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr))
    return std::string(bytes);
  gsize written = 0;
  GCharPtr converted(g_convert_with_fallback(bytes.data(), static_cast<gssize>(bytes.size()),
                                             "UTF-8", "GB18030", "?", nullptr, &written, nullptr));
  // The "?" stands in only for characters the target lacks; a malformed byte sequence fails the
  // whole conversion and ends here as empty text.
  if (!converted) return {};
  return std::string(converted.get(), written);
}

}  // namespace

std::optional<std::string> shortcutAddress(std::string_view fileBytes) {
  return webview::shortcutAddress(toUtf8(fileBytes));
}

FailureText loadFailureText(std::string_view domain, int code) {
  using webview::LoadFailure;
  LoadFailure failure = LoadFailure::Other;
  // Codes mean something only within their domain, so the domain is matched first, by name.
  // Unlisted domains and codes keep Other.
  if (domain == g_quark_to_string(G_IO_ERROR)) {
    switch (code) {
      case G_IO_ERROR_NOT_FOUND: failure = LoadFailure::FileMissing; break;
      case G_IO_ERROR_PERMISSION_DENIED: failure = LoadFailure::FileUnreadable; break;
      case G_IO_ERROR_CONNECTION_REFUSED: failure = LoadFailure::ConnectionRefused; break;
      case G_IO_ERROR_TIMED_OUT: failure = LoadFailure::TimedOut; break;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE: failure = LoadFailure::NoNetwork; break;
      default: break;
    }
  } else if (domain == g_quark_to_string(G_RESOLVER_ERROR)) {
    // Any resolver code counts as an unknown site, just as any TLS code below counts as no secure
    // connection.
    failure = LoadFailure::SiteUnknown;
  } else if (domain == g_quark_to_string(G_TLS_ERROR)) {
    failure = LoadFailure::NoSecureConnection;
  } else if (domain == g_quark_to_string(WEBKIT_POLICY_ERROR)) {
    if (code == WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI) failure = LoadFailure::AddressNotShown;
    if (code == WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT)
      failure = LoadFailure::RestrictedPort;
  } else if (domain == g_quark_to_string(WEBKIT_NETWORK_ERROR)) {
    if (code == WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST) failure = LoadFailure::FileMissing;
    if (code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) failure = LoadFailure::AddressNotShown;
  }
  return webview::failureText(failure);
}

bool namesOtherPort(std::string_view uri) {
  if (leavesTheWeb(uri)) return false;
  // Not a URI: no port to speak of, and the engine's own error page says what is wrong.
  GUriPtr parsed(g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!parsed) return false;
  const int port = g_uri_get_port(parsed.get());
  return port > 0 && port != (hasScheme(uri, "https") ? 443 : 80);
}

std::string suggestedFileName(std::string_view title, std::string_view uri,
                              std::string_view extension) {
  GCharPtr path;
  // A title of only spaces and tabs counts as missing.
  if (title.find_first_not_of(" \t") == std::string_view::npos) {
    if (GUriPtr parsed{g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, nullptr)}) {
      // Only hierarchical addresses have a last part ("about:blank" has none).
      const char* raw = g_uri_get_path(parsed.get());
      if (raw && raw[0] == '/') path.reset(g_uri_unescape_string(raw, nullptr));
    }
  }
  return webview::saveName(title, path ? path.get() : "", extension);
}

}  // namespace zelmora::gtk::web
