#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/flash.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/address.h"
#include "platform/gtk/flash/flash-internal.h"

namespace zelmora::gtk::flash {
namespace {

template <typename T>
struct GObjectUnref {
  void operator()(T* p) const { g_object_unref(p); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFree {
  void operator()(void* p) const { g_free(p); }
};
using GChars = std::unique_ptr<char, GFree>;

struct UriUnref {
  void operator()(GUri* p) const { g_uri_unref(p); }
};
using UriPtr = std::unique_ptr<GUri, UriUnref>;

// Hosts inside the two schemes.
constexpr std::string_view kLocalHost = "local";   // zelmora-flash://local/…
constexpr std::string_view kRuffleHost = "ruffle";  // zelmora-ruffle://ruffle/…
constexpr std::string_view kWebHost = "web";        // zelmora-ruffle://web/…
constexpr std::string_view kPlayerPath = "/player.html";
constexpr std::string_view kFilePrefix = "/file/";
constexpr std::string_view kGetPrefix = "/get/";

struct State {
  std::string ruffleDir;  // resolved folder of Ruffle's files
  std::string pageDir;    // resolved folder of the player page
  std::string embedScript;
  std::vector<std::string> allowedFolders;  // resolved, opened by the user
  std::set<std::string> allowedOrigins;     // "http://host:port" of http SWFs the user opened
  GObjectPtr<SoupSession> session;
  std::set<WebKitWebContext*> contexts;
};

State& state() {
  static State s;
  return s;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  auto tail = s.substr(s.size() - suffix.size());
  return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

std::optional<std::string> resolved(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return std::nullopt;
  return std::string(buffer);
}

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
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
  GChars scheme(g_uri_parse_scheme(uri.c_str()));
  return scheme ? lower(scheme.get()) : std::string();
}

// The local path of a file:// URI, empty for anything else or a malformed one.
std::string pathOfFileUri(const std::string& uri) {
  if (schemeOf(uri) != "file") return {};
  GChars path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
  return path ? std::string(path.get()) : std::string();
}

std::string unescape(std::string_view s) {
  GChars out(g_uri_unescape_segment(s.data(), s.data() + s.size(), nullptr));
  return out ? std::string(out.get()) : std::string();
}

std::string escapeComponent(const std::string& s) {
  GChars out(g_uri_escape_string(s.c_str(), nullptr, FALSE));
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
  GChars owner(contents);
  return std::string(contents, length);
}

bool isRegularFile(const std::string& path) {
  return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

void allowFolder(const std::string& folder) {
  auto real = resolved(folder);
  if (!real) return;
  auto& folders = state().allowedFolders;
  if (std::find(folders.begin(), folders.end(), *real) == folders.end()) {
    folders.push_back(*real);
    g_debug("flash: serving files below %s", real->c_str());
  }
}

// The folder of a file as named and as resolved: a tutorial may link its movie from elsewhere.
void allowFolderOf(const std::string& path) {
  if (path.empty()) return;
  allowFolder(folderOf(path));
  if (auto real = resolved(path)) allowFolder(folderOf(*real));
}

bool isAllowedFile(const std::string& real) {
  for (const auto& folder : state().allowedFolders) {
    if (isInside(real, folder)) return true;
  }
  return false;
}

std::string htmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string errorPage(std::string_view reason, std::string_view address) {
  std::string page =
      "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
      "<title>无法播放 Flash 动画</title><style>"
      "html,body{margin:0;height:100%;background:#000;color:#eee;"
      "font:16px 'Noto Sans CJK SC',sans-serif}"
      "main{position:absolute;top:40%;left:0;right:0;text-align:center;padding:0 2em}"
      "h1{font-size:22px;font-weight:normal}p{color:#aaa;word-break:break-all}"
      "</style></head><body><main id=\"zelmora-flash-error\"><h1>无法播放这个 Flash 动画</h1><p>";
  page += htmlEscape(reason);
  page += "</p><p>";
  page += htmlEscape(platform::displayAddress(address));
  page += "</p></main></body></html>";
  return page;
}

const char* contentTypeFor(std::string_view path) {
  if (endsWithNoCase(path, ".wasm")) return "application/wasm";
  if (endsWithNoCase(path, ".js")) return "text/javascript";
  if (endsWithNoCase(path, ".map") || endsWithNoCase(path, ".json")) return "application/json";
  if (endsWithNoCase(path, ".html")) return "text/html";
  if (endsWithNoCase(path, ".css")) return "text/css";
  if (endsWithNoCase(path, ".swf")) return "application/x-shockwave-flash";
  return "application/octet-stream";
}

// Answers a request; headers may carry Access-Control-Allow-Origin.
void finish(WebKitURISchemeRequest* request, int status, const char* contentType,
            GInputStream* stream, gint64 length, const char* allowOrigin) {
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), contentType);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace what set_content_type() gave, so the type goes in them too.
  soup_message_headers_append(headers, "Content-Type", contentType);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (allowOrigin) soup_message_headers_append(headers, "Access-Control-Allow-Origin", allowOrigin);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finishText(WebKitURISchemeRequest* request, int status, const char* contentType,
                const std::string& body, const char* allowOrigin = nullptr) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  finish(request, status, contentType, stream.get(), static_cast<gint64>(body.size()), allowOrigin);
}

void finishNotFound(WebKitURISchemeRequest* request, const std::string& address) {
  finishText(request, 404, "text/html", errorPage("找不到这个文件，或者不允许打开它。", address));
}

void finishFile(WebKitURISchemeRequest* request, const std::string& real, const char* allowOrigin) {
  GObjectPtr<GFile> file(g_file_new_for_path(real.c_str()));
  GError* error = nullptr;
  GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, &error));
  if (!stream) {
    g_clear_error(&error);
    finishNotFound(request, real);
    return;
  }
  GObjectPtr<GFileInfo> info(g_file_input_stream_query_info(
      stream.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr));
  gint64 size = info ? g_file_info_get_size(info.get()) : -1;
  finish(request, 200, contentTypeFor(real), G_INPUT_STREAM(stream.get()), size, allowOrigin);
}

std::string requestOrigin(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return origin ? origin : "";
}

std::string viewUri(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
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

// ZELMORA_FLASH_RENDERER names the Ruffle renderer the player page takes instead of its own
// choice (one of Ruffle's names), to compare them; anything else is ignored.
const std::string& forcedRenderer() {
  static const std::string chosen = [] {
    const char* value = g_getenv("ZELMORA_FLASH_RENDERER");
    std::string name = value ? value : "";
    for (const char* known : {"wgpu-webgl", "webgl", "canvas", "webgpu"}) {
      if (name == known) {
        g_debug("flash: the player page takes Ruffle's %s renderer", known);
        return name;
      }
    }
    return std::string();
  }();
  return chosen;
}

// The player page. A local SWF that cannot be served gets the error page at once, so a missing
// tutorial file reads as such instead of as a player fault.
void servePlayer(WebKitURISchemeRequest* request, GUri* uri, bool local) {
  std::string swf = queryParam(uri, "swf");
  std::string scheme = schemeOf(swf);
  bool fits = local ? scheme == "file" : (scheme == "http" || scheme == "https");
  if (!fits || !isSwfAddress(swf)) {
    finishText(request, 404, "text/html", errorPage("这不是一个 Flash 动画的地址。", swf));
    return;
  }
  if (local) {
    auto real = resolved(pathOfFileUri(swf));
    if (!real || !isRegularFile(*real) || !isAllowedFile(*real)) {
      finishNotFound(request, swf);
      return;
    }
  }
  std::string page = readFile(state().pageDir + "/player.html");
  if (page.empty()) {
    finishText(request, 500, "text/html", errorPage("播放器的文件不全。", swf));
    return;
  }
  if (const std::string& renderer = forcedRenderer(); !renderer.empty()) {
    auto html = page.find("<html");
    if (html != std::string::npos) page.insert(html + 5, " data-renderer=\"" + renderer + "\"");
  }
  finishText(request, 200, "text/html", page);
}

void servePageFile(WebKitURISchemeRequest* request, std::string_view name) {
  static constexpr std::string_view kPageFiles[] = {"/player.js", "/player.css"};
  if (std::find(std::begin(kPageFiles), std::end(kPageFiles), name) == std::end(kPageFiles)) {
    finishNotFound(request, std::string(name));
    return;
  }
  auto real = resolved(state().pageDir + std::string(name));
  if (!real || !isInside(*real, state().pageDir)) {
    finishNotFound(request, std::string(name));
    return;
  }
  finishFile(request, *real, nullptr);
}

// Origins whose pages may read a local file: our local player and local pages. Remote pages never
// get here (the scheme is local), but the check does not rely on that alone.
bool isTrustedOrigin(const std::string& origin) {
  return origin.empty() || origin == "null" || origin == "file://" ||
         origin == std::string(kLocalScheme) + "://" + std::string(kLocalHost);
}

void serveLocalFile(WebKitURISchemeRequest* request, std::string_view encodedPath) {
  std::string path = unescape(encodedPath);
  std::string origin = requestOrigin(request);
  std::string shown = schemeOf(viewUri(request));
  bool trustedView = shown == "file" || shown == kLocalScheme;
  auto real = path.empty() || path[0] != '/' ? std::nullopt : resolved(path);
  bool fromPlayer = origin.empty() || origin == std::string(kLocalScheme) + "://local";
  // A local page may embed the SWFs of its folder, but reads no other file through us: file
  // pages keep WebKit's own limits on reading files.
  bool fits = fromPlayer || endsWithNoCase(path, ".swf");
  if (!real || !trustedView || !isTrustedOrigin(origin) || !fits || !isRegularFile(*real) ||
      !isAllowedFile(*real)) {
    g_debug("flash: refused %s (origin \"%s\", view %s)", path.c_str(), origin.c_str(),
            shown.c_str());
    finishNotFound(request, path);
    return;
  }
  finishFile(request, *real, origin.empty() ? nullptr : origin.c_str());
}

void serveRuffleFile(WebKitURISchemeRequest* request, std::string_view encodedPath) {
  std::string name = unescape(encodedPath);
  auto real = resolved(state().ruffleDir + name);
  if (!real || !isInside(*real, state().ruffleDir) || !isRegularFile(*real)) {
    finishNotFound(request, name);
    return;
  }
  finishFile(request, *real, "*");
}

struct ProxyCall {
  GObjectPtr<WebKitURISchemeRequest> request;
  GObjectPtr<SoupMessage> message;
  std::string method;
  std::string target;
  int hops = 0;
};

constexpr int kMostRedirects = 5;

void sendProxied(std::unique_ptr<ProxyCall> call);

void onProxySent(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ProxyCall> call(static_cast<ProxyCall*>(data));
  GError* error = nullptr;
  GObjectPtr<GInputStream> body(soup_session_send_finish(SOUP_SESSION(source), result, &error));
  std::string address = webkit_uri_scheme_request_get_uri(call->request.get());
  if (!body) {
    std::string reason = error ? error->message : "";
    g_clear_error(&error);
    finishText(call->request.get(), 502, "text/html", errorPage("无法下载这个文件：" + reason, address));
    return;
  }
  guint status = soup_message_get_status(call->message.get());
  g_debug("flash: %s answered %u", call->target.c_str(), status);
  SoupMessageHeaders* headers = soup_message_get_response_headers(call->message.get());
  if (SOUP_STATUS_IS_REDIRECTION(status)) {
    // Followed here, so a redirect cannot lead the fetcher to a server the user never opened.
    const char* location = soup_message_headers_get_one(headers, "Location");
    GChars next(location ? g_uri_resolve_relative(call->target.c_str(), location, G_URI_FLAGS_ENCODED,
                                                  nullptr)
                         : nullptr);
    if (next && call->hops < kMostRedirects && state().allowedOrigins.count(originOf(next.get()))) {
      call->target = next.get();
      ++call->hops;
      sendProxied(std::move(call));
    } else {
      g_debug("flash: not following the redirect of %s", call->target.c_str());
      finishText(call->request.get(), 502, "text/html",
                 errorPage("这个文件被转到了别的网站。", call->target));
    }
    return;
  }
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  gint64 length = soup_message_headers_get_content_length(headers);
  if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) length = -1;
  finish(call->request.get(), static_cast<int>(status), type ? type : "application/octet-stream",
         body.get(), length, nullptr);
}

void sendProxied(std::unique_ptr<ProxyCall> call) {
  SoupMessage* message = soup_message_new(call->method.c_str(), call->target.c_str());
  if (!message) {
    finishNotFound(call->request.get(), call->target);
    return;
  }
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  g_debug("flash: fetching %s", call->target.c_str());
  call->message.reset(message);
  if (!state().session) {
    state().session.reset(soup_session_new_with_options("timeout", 60, nullptr));
  }
  soup_session_send_async(state().session.get(), message, G_PRIORITY_DEFAULT, nullptr, onProxySent,
                          call.release());
}

// zelmora-ruffle://web/get/http/host:port/path?query fetches http://host:port/path?query, for the
// http player only: Ruffle reads a SWF with fetch(), and most servers send no CORS headers.
// Only the servers of SWFs the user opened are reached, the way Flash kept a movie to its site.
void serveProxied(WebKitURISchemeRequest* request, GUri* uri, std::string_view rest) {
  auto slash = rest.find('/');
  std::string scheme(rest.substr(0, slash));
  std::string target;
  if (slash != std::string_view::npos && (scheme == "http" || scheme == "https")) {
    target = scheme + "://" + std::string(rest.substr(slash + 1));
    if (const char* query = g_uri_get_query(uri)) target += std::string("?") + query;
  }
  std::string origin = requestOrigin(request);
  bool sameOrigin = origin.empty() || origin == std::string(kPublicScheme) + "://web";
  std::string method = webkit_uri_scheme_request_get_http_method(request)
                           ? webkit_uri_scheme_request_get_http_method(request)
                           : "GET";
  if (target.empty() || !sameOrigin || (method != "GET" && method != "HEAD") ||
      !state().allowedOrigins.count(originOf(target))) {
    g_debug("flash: refused to fetch %s", target.c_str());
    finishNotFound(request, target);
    return;
  }
  auto call = std::make_unique<ProxyCall>();
  call->request.reset(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  call->method = method;
  call->target = target;
  sendProxied(std::move(call));
}

void onLocalScheme(WebKitURISchemeRequest* request, gpointer) {
  std::string address = webkit_uri_scheme_request_get_uri(request);
  auto uri = parseUri(address);
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  std::string_view path = uri ? g_uri_get_path(uri.get()) : "";
  if (!host || host != kLocalHost) {
    finishNotFound(request, address);
  } else if (path == kPlayerPath) {
    servePlayer(request, uri.get(), true);
  } else if (startsWith(path, kFilePrefix)) {
    serveLocalFile(request, path.substr(kFilePrefix.size() - 1));
  } else {
    servePageFile(request, path);
  }
}

void onPublicScheme(WebKitURISchemeRequest* request, gpointer) {
  std::string address = webkit_uri_scheme_request_get_uri(request);
  auto uri = parseUri(address);
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  std::string_view path = uri ? g_uri_get_path(uri.get()) : "";
  if (host && host == kRuffleHost && !path.empty()) {
    serveRuffleFile(request, path);
  } else if (host && host == kWebHost && path == kPlayerPath) {
    servePlayer(request, uri.get(), false);
  } else if (host && host == kWebHost && startsWith(path, kGetPrefix)) {
    serveProxied(request, uri.get(), path.substr(kGetPrefix.size()));
  } else if (host && host == kWebHost) {
    servePageFile(request, path);
  } else {
    finishNotFound(request, address);
  }
}

bool isInternalUri(const std::string& uri) {
  std::string scheme = schemeOf(uri);
  return scheme == kLocalScheme || scheme == kPublicScheme;
}

// A load to start once the current signal has returned; forgotten if the view goes first.
struct PendingLoad {
  explicit PendingLoad(WebKitWebView* view, std::string address) : uri(std::move(address)) {
    g_weak_ref_init(&view_, view);
  }
  ~PendingLoad() { g_weak_ref_clear(&view_); }
  PendingLoad(const PendingLoad&) = delete;
  PendingLoad& operator=(const PendingLoad&) = delete;

  static gboolean run(gpointer data) {
    auto* self = static_cast<PendingLoad*>(data);
    if (GObjectPtr<WebKitWebView> view{static_cast<WebKitWebView*>(g_weak_ref_get(&self->view_))}) {
      webkit_web_view_load_uri(view.get(), self->uri.c_str());
    }
    return G_SOURCE_REMOVE;
  }
  static void destroy(gpointer data) { delete static_cast<PendingLoad*>(data); }

  std::string uri;

 private:
  GWeakRef view_;
};

// A link clicked to a SWF (in a folder listing, a local or remote page) plays in the player
// page, as one the program opened. A remote page cannot send the view to a local SWF this way.
void playLinkedSwf(WebKitWebView* view, WebKitPolicyDecision* decision, const std::string& uri) {
  webkit_policy_decision_ignore(decision);
  const char* shown = webkit_web_view_get_uri(view);
  std::string from = shown ? schemeOf(shown) : "";
  if (schemeOf(uri) == "file" && from != "file" && from != kLocalScheme) return;
  // Not from inside the policy decision: the view is still deciding about the link.
  g_idle_add_full(G_PRIORITY_DEFAULT, &PendingLoad::run, new PendingLoad(view, playerPageFor(uri)),
                  &PendingLoad::destroy);
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri) return FALSE;
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      isSwfAddress(uri)) {
    playLinkedSwf(view, decision, uri);
    return TRUE;
  }
  if (!isInternalUri(uri)) return FALSE;
  // Our player pages play with sound from the start, as the plug-in did.
  GObjectPtr<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  webkit_policy_decision_use_with_policies(decision, policies.get());
  return TRUE;
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  bool internal = uri && isInternalUri(uri);
  // Pages other than ours expect the engine's white under them.
  if (event == WEBKIT_LOAD_COMMITTED && !internal) {
    static const GdkRGBA kWhite = {1, 1, 1, 1};
    webkit_web_view_set_background_color(view, &kWhite);
  }
  if (event == WEBKIT_LOAD_FINISHED && internal) gtk_widget_grab_focus(GTK_WIDGET(view));
}

// The address changes as soon as a load is asked for, before the web process has anything to
// paint: a view on its way to a player page is black from then on, not the engine's white, until
// the page paints its loading screen.
void onUriChanged(WebKitWebView* view, GParamSpec*, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !isInternalUri(uri)) return;
  static const GdkRGBA kBlack = {0, 0, 0, 1};
  webkit_web_view_set_background_color(view, &kBlack);
  gtk_widget_queue_draw(GTK_WIDGET(view));
}

// Until the web process has painted anything, the view draws nothing and the window's white
// shows through: under a player page the view paints black itself, before the engine draws.
gboolean onDrawUnder(GtkWidget* widget, cairo_t* cr, gpointer) {
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget));
  if (uri && isInternalUri(uri)) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
  }
  return FALSE;
}

// Notes of the player page (the renderer Ruffle took, a failed start) for the debug log. Other
// pages may post here too: they are not listened to.
void onPlayerNote(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !isInternalUri(uri)) return;
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  GChars text(jsc_value_to_string(value));
  g_debug("%.300s", text.get());
}

}  // namespace

bool isInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.empty()) return false;
  if (folder == "/") return path[0] == '/';
  return path == folder || (startsWith(path, folder) && path[folder.size()] == '/');
}

void installFrom(WebKitWebContext* context, const std::string& resourceDir) {
  auto& s = state();
  if (s.contexts.count(context)) return;
  s.contexts.insert(context);
  s.ruffleDir = resolved(resourceDir + "/ruffle").value_or(resourceDir + "/ruffle");
  s.pageDir = resolved(resourceDir + "/flash").value_or(resourceDir + "/flash");
  s.embedScript = readFile(s.pageDir + "/embed.js");

  webkit_web_context_register_uri_scheme(context, kLocalScheme, onLocalScheme, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, kPublicScheme, onPublicScheme, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Local: no remote page can link to, frame or fetch anything of it.
  webkit_security_manager_register_uri_scheme_as_local(security, kLocalScheme);
  for (const char* scheme : {kLocalScheme, kPublicScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

void install(WebKitWebContext* context) { installFrom(context, programDir()); }

void addToPage(WebKitUserContentManager* manager) {
  const std::string& source = state().embedScript;
  if (source.empty()) return;
  WebKitUserScript* script = webkit_user_script_new(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

bool isSwfAddress(const std::string& uri) {
  std::string scheme = schemeOf(uri);
  if (scheme != "file" && scheme != "http" && scheme != "https") return false;
  auto parsed = parseUri(uri);
  if (!parsed) return false;
  const char* path = g_uri_get_path(parsed.get());
  return path && endsWithNoCase(path, ".swf");
}

std::string playerPageFor(const std::string& swfUri) {
  std::string scheme = schemeOf(swfUri);
  if (scheme == "file") {
    allowFolderOf(pathOfFileUri(swfUri));
    return std::string(kLocalScheme) + "://" + std::string(kLocalHost) + std::string(kPlayerPath) +
           "?swf=" + escapeComponent(swfUri);
  }
  std::string origin = originOf(swfUri);
  if (!origin.empty()) state().allowedOrigins.insert(origin);
  return std::string(kPublicScheme) + "://" + std::string(kWebHost) + std::string(kPlayerPath) +
         "?swf=" + escapeComponent(swfUri);
}

std::string swfAddressOf(const std::string& internalUri) {
  std::string scheme = schemeOf(internalUri);
  if (scheme != kLocalScheme && scheme != kPublicScheme) return {};
  auto uri = parseUri(internalUri);
  if (!uri) return {};
  const char* host = g_uri_get_host(uri.get());
  const char* path = g_uri_get_path(uri.get());
  std::string_view wantHost = scheme == kLocalScheme ? kLocalHost : kWebHost;
  if (!host || host != wantHost || !path || path != kPlayerPath) return {};
  return queryParam(uri.get(), "swf");
}

void noteUserNavigation(const std::string& uri) {
  std::string path = pathOfFileUri(uri);
  // A folder shown as a listing opens nothing by itself: a drive root would open the disk.
  if (path.empty() || !isRegularFile(path)) return;
  allowFolderOf(path);
}

void configureView(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  g_signal_connect(view, "notify::uri", G_CALLBACK(onUriChanged), nullptr);
  g_signal_connect(view, "draw", G_CALLBACK(onDrawUnder), nullptr);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  if (webkit_user_content_manager_register_script_message_handler(manager, "zelmoraFlash")) {
    g_signal_connect_object(manager, "script-message-received::zelmoraFlash",
                            G_CALLBACK(onPlayerNote), view, GConnectFlags(0));
  }
}

}  // namespace zelmora::gtk::flash
