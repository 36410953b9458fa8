#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/flash.h"

#include <libsoup/soup.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "flash/movie-file.h"
#include "flash/navigation.h"
#include "platform/address.h"
#include "platform/gtk/flash/capped-stream.h"
#include "platform/gtk/flash/flash-internal.h"
#include "platform/gtk/flash/renderer-choice.h"
#include "platform/gtk/glib-handles.h"
#include "platform/html.h"
#include "platform/posix/windows-names.h"
#include "platform/text.h"

namespace zelmora::gtk::flash {
namespace {

namespace rules = ::zelmora::flash;

using UriPtr = GUriPtr;

// Past the longest address the program opens (2 MB); a page's own longer ones are refused by
// the web view.
constexpr std::size_t kLongestLookedAtAddress = 4 * 1024 * 1024;
// Hosts inside the two schemes. A player page runs at a host of its own store (see storeHost).
constexpr std::string_view kLocalHost = "local";    // zelmora-flash://local/…: pages' embeds
constexpr std::string_view kRuffleHost = "ruffle";  // zelmora-ruffle://ruffle/…
constexpr std::string_view kWebHost = "web";        // zelmora-ruffle://web/…: no movie granted
constexpr std::string_view kPlayerPath = "/player.html";
constexpr std::string_view kFilePrefix = "/file/";
constexpr std::string_view kGetPrefix = "/get/";
// The script world of keys.js: no page script reaches into it.
constexpr char kKeysWorld[] = "zelmora-flash-keys";

using platform::text::endsWithNoCase;
using platform::text::startsWith;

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

std::string errorPage(std::string_view reason, std::string_view address) {
  std::string page =
      "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
      "<title>无法播放 Flash 动画</title><style>"
      "html,body{margin:0;height:100%;background:#000;color:#eee;"
      "font:16px 'Noto Sans CJK SC',sans-serif}"
      "main{position:absolute;top:40%;left:0;right:0;text-align:center;padding:0 2em}"
      "h1{font-size:22px;font-weight:normal}p{color:#aaa;word-break:break-all}"
      "</style></head><body><main id=\"zelmora-flash-error\"><h1>无法播放这个 Flash 动画</h1><p>";
  page += platform::escapeHtml(reason);
  page += "</p><p>";
  page += platform::escapeHtml(platform::displayAddress(address));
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

// Answers a request; headers may carry Access-Control-Allow-Origin and a page's policy.
void finish(WebKitURISchemeRequest* request, int status, const char* contentType,
            GInputStream* stream, gint64 length, const char* allowOrigin,
            const char* policy = nullptr) {
  GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream, length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), contentType);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The headers replace what set_content_type() gave, so the type goes in them too.
  soup_message_headers_append(headers, "Content-Type", contentType);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (allowOrigin) soup_message_headers_append(headers, "Access-Control-Allow-Origin", allowOrigin);
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A stream over memory g_malloc gave (g_file_get_contents); the stream takes it.
GObjectPtr<GInputStream> streamTaking(gchar* data, gsize size) {
  GBytes* bytes = g_bytes_new_take(data, size);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  return stream;
}

void finishText(WebKitURISchemeRequest* request, int status, const char* contentType,
                const std::string& body, const char* allowOrigin = nullptr,
                const char* policy = nullptr) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  finish(request, status, contentType, stream.get(), static_cast<gint64>(body.size()), allowOrigin,
         policy);
}

// address is what the page says it could not find; a refused request is told nothing of it.
void finishNotFound(WebKitURISchemeRequest* request, const std::string& address = {}) {
  finishText(request, 404, "text/html", errorPage("找不到这个文件，或者不允许打开它。", address),
             nullptr, "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
}

void finishFile(WebKitURISchemeRequest* request, const std::string& real, const char* allowOrigin) {
  GObjectPtr<GFile> file(g_file_new_for_path(real.c_str()));
  GError* raw = nullptr;
  GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, &raw));
  GErrorPtr error(raw);
  if (!stream) {
    g_debug("flash: %s cannot be read: %s", real.c_str(), error ? error->message : "");
    finishNotFound(request);
    return;
  }
  GObjectPtr<GFileInfo> info(g_file_input_stream_query_info(
      stream.get(), G_FILE_ATTRIBUTE_STANDARD_SIZE, nullptr, nullptr));
  gint64 size = info ? g_file_info_get_size(info.get()) : -1;
  finish(request, 200, contentTypeFor(real), G_INPUT_STREAM(stream.get()), size, allowOrigin);
}

// A local file the rules allowed, resolved: served from the very file that was checked, so a
// link swapped meanwhile changes nothing. As a movie it must begin like one.
void finishCheckedFile(WebKitURISchemeRequest* request, const std::string& real, bool asMovie,
                       const char* allowOrigin) {
  int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  bool fine = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::string opened = "/proc/self/fd/" + std::to_string(fd);
  if (fine) fine = resolved(opened) == real;
  if (fine && asMovie) {
    char head[3] = {};
    fine = pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           rules::hasSwfSignature(std::string_view(head, sizeof head));
  }
  GObjectPtr<GFileInputStream> stream;
  if (fine) {
    GObjectPtr<GFile> file(g_file_new_for_path(opened.c_str()));
    stream.reset(g_file_read(file.get(), nullptr, nullptr));
  }
  if (fd >= 0) close(fd);
  if (!stream) {
    g_debug("flash: refused %s: %s", real.c_str(), asMovie ? "not a movie" : "not a file");
    finishNotFound(request);
    return;
  }
  finish(request, 200, contentTypeFor(real), G_INPUT_STREAM(stream.get()),
         static_cast<gint64>(info.st_size), allowOrigin);
}

void finishTooBig(WebKitURISchemeRequest* request, const std::string& address) {
  finishText(request, 413, "text/html", errorPage("这个文件太大了，不能播放。", address));
}

// 409: the player page shows the user's stop and tries no other start.
void finishStopped(WebKitURISchemeRequest* request, const std::string& address) {
  finishText(request, 409, "text/html", errorPage("已停止下载这个动画。", address));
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

// A local movie's tags, read whole from a regular file no bigger than the scan reads through.
MovieScan scanLocalMovie(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {MovieDrawing::Unknown, "the file cannot be read"};
  std::string data;
  struct stat info {};
  bool whole = false;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) <= kMostScanned + 8) {
    data.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
      ssize_t n = read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    whole = true;
  }
  close(fd);
  if (!whole) return {MovieDrawing::Unknown, "too big to read through"};
  return scanMovie(data);
}

// True when a name below folder passes through a hidden file or folder (".ssh/…", ".config/…"):
// tutorials keep nothing there, and that is where a home folder keeps its keys.
bool hiddenBelow(const std::string& real, const std::string& folder) {
  std::string_view rest(real);
  rest.remove_prefix(folder == "/" ? 0 : folder.size());
  for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
    if (rest[i] == '/' && rest[i + 1] == '.') return true;
  }
  return false;
}

std::string requestOrigin(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return origin ? origin : "";
}

std::string viewUriOf(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  return uri ? uri : "";
}

std::string viewUri(WebKitURISchemeRequest* request) {
  return viewUriOf(webkit_uri_scheme_request_get_web_view(request));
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

std::string digest(const std::string& text) {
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

// The kind of place an address is, for the navigation rule.
rules::Place placeOf(const std::string& uri) {
  using rules::Place;
  if (uri.empty()) return Place::Nothing;
  std::string scheme = schemeOf(uri);
  if (scheme == kLocalScheme || scheme == kPublicScheme) {
    std::string swf = swfAddressOf(uri);
    if (swf.empty()) return Place::Internal;
    return schemeOf(swf) == "file" ? Place::LocalMovie : Place::WebMovie;
  }
  if (scheme == "file") return isSwfAddress(uri) ? Place::LocalMovie : Place::LocalPage;
  if (scheme == "http" || scheme == "https")
    return isSwfAddress(uri) ? Place::WebMovie : Place::WebPage;
  if (scheme.empty() || scheme == "about" || scheme == "data" || scheme == "blob")
    return Place::Nothing;
  return Place::Other;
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
  GCharPtr text(jsc_value_to_string(value));
  g_debug("%.300s", text.get());
}

// Where the engine's processes look for GStreamer's plug-in registry.
std::string mediaRegistryPath() {
  for (const char* name : {"GST_REGISTRY_1_0", "GST_REGISTRY"}) {
    if (const char* path = g_getenv(name); path && *path) return path;
  }
  return std::string(g_get_user_cache_dir()) + "/gstreamer-1.0/registry." ZELMORA_GST_CPU ".bin";
}

// Without a registry (a new user, a cleared cache) the web process builds it the first time a
// page makes sound: Ruffle makes its sound output before it reads the movie, so some 250 ms of
// scanning every plug-in fell in the middle of the start, on a Flash movie's critical path. A
// helper beside the program (libexec/zelmora-gst-registry) builds it while the player page loads.
void buildMediaRegistryAhead(const std::string& programFolder) {
  std::string registry = mediaRegistryPath();
  if (g_file_test(registry.c_str(), G_FILE_TEST_EXISTS)) return;
  std::string helper = programFolder + "/libexec/zelmora-gst-registry";
  char* argv[] = {helper.data(), nullptr};
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv, nullptr,
                     GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                     nullptr, &pid, &error)) {
    g_debug("flash: GStreamer's registry %s is missing and %s did not start: %s", registry.c_str(),
            helper.c_str(), error->message);
    g_clear_error(&error);
    return;
  }
  g_debug("flash: GStreamer's registry %s is missing: built ahead by pid %d", registry.c_str(),
          static_cast<int>(pid));
  g_child_watch_add(
      pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

// ---- The broker: what the internal schemes serve, and to whom. ----

constexpr int kMostRedirects = 5;

struct ProxyCall {
  GObjectPtr<WebKitURISchemeRequest> request;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GCancellable> cancellable;
  std::string method;
  std::string asked;   // the address asked for
  std::string target;  // and where it led
  int hops = 0;
};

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

class Broker {
 public:
  static Broker& instance() {
    static Broker broker;
    return broker;
  }

  void install(WebKitWebContext* context, const std::string& resourceDir) {
    if (contexts_.count(context)) return;
    contexts_.insert(context);
    ruffleDir_ = resolved(resourceDir + "/ruffle").value_or(resourceDir + "/ruffle");
    pageDir_ = resolved(resourceDir + "/flash").value_or(resourceDir + "/flash");
    embedScript_ = readFile(pageDir_ + "/embed.js");
    // Movies in pages play at the player page's quality too.
    constexpr std::string_view kQuality = "@ZELMORA_EMBED_QUALITY@";
    if (auto at = embedScript_.find(kQuality); at != std::string::npos) {
      embedScript_.replace(at, kQuality.size(), playerQuality());
    }
    keysScript_ = readFile(pageDir_ + "/keys.js");
    resourceDir_ = resourceDir;
    webkit_web_context_register_uri_scheme(context, kLocalScheme, &Broker::onLocalScheme, this,
                                           nullptr);
    webkit_web_context_register_uri_scheme(context, kPublicScheme, &Broker::onPublicScheme, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Local: no remote page can link to, frame or fetch anything of it.
    webkit_security_manager_register_uri_scheme_as_local(security, kLocalScheme);
    for (const char* scheme : {kLocalScheme, kPublicScheme}) {
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
  }

  const std::string& embedScript() const { return embedScript_; }
  const std::string& keysScript() const { return keysScript_; }

  std::string playerPageFor(const std::string& swfUri) {
    lookAtMediaRegistry();
    grantFor(swfUri);
    opened_ = swfUri;
    bool local = schemeOf(swfUri) == "file";
    std::string host = storeHost(grant_);
    if (host.empty()) host = local ? kLocalHost : kWebHost;  // for its error page
    std::string page = std::string(local ? kLocalScheme : kPublicScheme) + "://" + host;
    page += std::string(kPlayerPath) + "?swf=" + escapeComponent(swfUri);
    expected_ = comparable(page);
    return page;
  }

  void noteUserNavigation(const std::string& uri) {
    grantFor(uri);
    expected_ = comparable(uri);
  }

  void setLimits(const FetchLimits& limits) {
    limits_ = limits;
    session_.reset();
  }

  void userStopped(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !isInternalUri(uri) || grant_.swf().empty()) return;
    std::string swf = swfAddressOf(uri);
    if (swf.empty() || comparable(swf) != comparable(grant_.swf())) return;
    stopped_ = comparable(swf);
    g_debug("flash: the user stopped %s", swf.c_str());
    if (prefetch_ && prefetch_->view == view) dropPrefetch();
    cancelDownloads(view);
  }

  // A window a page asks for (window.open comes to "create" without a policy decision).
  bool takeNewWindow(WebKitWebView* view, WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!target || !*target) return true;
    rules::Verdict verdict = judge(view, action, target, true);
    return verdict != rules::Verdict::Let && verdict != rules::Verdict::LetAndGrant;
  }

  void configureView(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(&Broker::onDecidePolicy), this);
    g_signal_connect(view, "mouse-target-changed", G_CALLBACK(&Broker::onMouseTarget), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(&Broker::onLoadChanged), this);
    g_signal_connect(view, "notify::uri", G_CALLBACK(onUriChanged), nullptr);
    g_signal_connect(view, "draw", G_CALLBACK(onDrawUnder), nullptr);
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    if (webkit_user_content_manager_register_script_message_handler(manager, "zelmoraFlash")) {
      g_signal_connect_object(manager, "script-message-received::zelmoraFlash",
                              G_CALLBACK(&Broker::onNote), view, GConnectFlags(0));
    }
    if (webkit_user_content_manager_register_script_message_handler(manager, "zelmoraFlashRead")) {
      g_signal_connect_object(manager, "script-message-received::zelmoraFlashRead",
                              G_CALLBACK(&Broker::onPageRead), view, GConnectFlags(0));
    }
    if (webkit_user_content_manager_register_script_message_handler_in_world(
            manager, "zelmoraFlashKeys", kKeysWorld)) {
      g_signal_connect_object(manager, "script-message-received::zelmoraFlashKeys",
                              G_CALLBACK(&Broker::onKeyedLink), view, GConnectFlags(0));
    }
  }

 private:
  Broker() : limits_(FetchLimits::fromEnvironment()) {}

  void grantFor(const std::string& uri) {
    dropPrefetch();
    // A new start may try a movie refused before: the server may have changed it.
    tooBig_.clear();
    grant_ = Grant::forAddress(uri);
    g_debug("flash: granted %s to %s", sandboxName(grant_.sandbox()), uri.c_str());
  }

  // The view shows the full-screen player of the SWF the grant names, from the given scheme, at
  // the host of the grant's store.
  bool showsGrantedPlayer(const std::string& view, const char* scheme) const {
    return !grant_.swf().empty() && schemeOf(view) == scheme &&
           swfAddressOf(view) == grant_.swf() && hostOf(view) == storeHost(grant_);
  }

  // "scheme://host" of the granted movie's player page.
  std::string playerOrigin(const char* scheme) const {
    return std::string(scheme) + "://" + storeHost(grant_);
  }

  // A movie that keeps to local files may not send anything out by opening an address.
  bool keptToFiles(const std::string& shown) const {
    return grant_.sandbox() == Sandbox::LocalWithFilesystem &&
           showsGrantedPlayer(shown, kLocalScheme);
  }

  // Once, when the program first shows a movie (its player page, or Ruffle asked for by a page
  // that embeds one): a page without Flash should not pay for the scan at its start.
  void lookAtMediaRegistry() {
    if (std::exchange(registryLooked_, true)) return;
    buildMediaRegistryAhead(resourceDir_);
  }

  // ---- Serving ----

  static void onLocalScheme(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<Broker*>(data)->serveLocal(request);
  }
  static void onPublicScheme(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<Broker*>(data)->servePublic(request);
  }

  void serveLocal(WebKitURISchemeRequest* request) {
    std::string address = webkit_uri_scheme_request_get_uri(request);
    auto uri = parseUri(address);
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    std::string_view path = uri ? g_uri_get_path(uri.get()) : "";
    if (!host || !*host) {
      finishNotFound(request);
    } else if (path == kPlayerPath) {
      servePlayer(request, uri.get(), true);
    } else if (startsWith(path, kFilePrefix)) {
      serveLocalFile(request, address, host, path.substr(kFilePrefix.size() - 1));
    } else {
      servePageFile(request, path);
    }
  }

  void servePublic(WebKitURISchemeRequest* request) {
    std::string address = webkit_uri_scheme_request_get_uri(request);
    auto uri = parseUri(address);
    const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
    std::string_view path = uri ? g_uri_get_path(uri.get()) : "";
    if (!host || !*host) {
      finishNotFound(request);
    } else if (host == kRuffleHost && !path.empty()) {
      serveRuffleFile(request, path);
    } else if (path == kPlayerPath) {
      servePlayer(request, uri.get(), false);
    } else if (startsWith(path, kGetPrefix)) {
      serveProxied(request, uri.get(), host, path.substr(kGetPrefix.size()));
    } else {
      servePageFile(request, path);
    }
  }

  // The player page, for the SWF the grant names only. A local SWF the user opened that cannot
  // be served gets the error page at once, so a missing tutorial file reads as such.
  void servePlayer(WebKitURISchemeRequest* request, GUri* uri, bool local) {
    std::string swf = queryParam(uri, "swf");
    std::string scheme = schemeOf(swf);
    bool fits = local ? scheme == "file" : (scheme == "http" || scheme == "https");
    Sandbox sandbox = grant_.sandbox();
    bool granted =
        swf == grant_.swf() &&
        (local ? sandbox == Sandbox::LocalWithFilesystem || sandbox == Sandbox::LocalWithNetwork
               : sandbox == Sandbox::Remote) &&
        lower(g_uri_get_host(uri)) == storeHost(grant_);
    if (!granted) {
      g_debug("flash: refused the player for %s", swf.c_str());
      // What the user opened is named; what a page asked for is not.
      if (local && swf == opened_ && isRegularFile(pathOfFileUri(swf)) &&
          !rules::hasSwfSignature(readHead(pathOfFileUri(swf), 3))) {
        finishText(request, 404, "text/html", errorPage("这个文件不是有效的 Flash 动画。", swf));
      } else if (!fits || !isSwfAddress(swf)) {
        finishText(
            request, 404, "text/html",
            errorPage("这不是一个 Flash 动画的地址。", swf == opened_ ? swf : std::string()));
      } else {
        finishNotFound(request, swf == opened_ ? swf : std::string());
      }
      return;
    }
    std::string page = readFile(pageDir_ + "/player.html");
    if (page.empty()) {
      finishText(request, 500, "text/html", errorPage("播放器的文件不全。", swf));
      return;
    }
    std::string attributes = std::string(" data-gl=\"") + machineGl() + "\"";
    if (const std::string& renderer = forcedRenderer(); !renderer.empty()) {
      attributes += " data-renderer=\"" + renderer + "\"";
    }
    if (const std::string quality = playerQuality(); !quality.empty()) {
      attributes += " data-quality=\"" + quality + "\"";
    }
    if (auto html = page.find("<html"); html != std::string::npos) {
      page.insert(html + 5, attributes);
    }
    // The page script learns the sandbox from the page itself.
    auto head = page.find("<head>");
    if (head != std::string::npos) {
      page.insert(head + 6, std::string("<meta name=\"zelmora-sandbox\" content=\"") +
                                sandboxName(sandbox) + "\">");
      // The start before this one stood still: the page's script counts it as failed.
      if (stalled_ == swf) page.insert(head + 6, "<meta name=\"zelmora-stalled\" content=\"1\">");
    }
    stalled_.clear();
    // The file's name under the loading text from the first paint on.
    constexpr std::string_view kName = "<span id=\"zelmora-flash-name\">";
    if (auto name = page.find(kName); name != std::string::npos) {
      std::string shown = platform::displayAddress(swf);
      page.insert(name + kName.size(), platform::escapeHtml(shown.substr(shown.rfind('/') + 1)));
    }
    std::string policy = playerPolicy(sandbox);
    finishText(request, 200, "text/html", page, nullptr, policy.c_str());
    // What the movie's drawing needs, for the debug log: a local movie is read now, an http one
    // while its page loads (and Ruffle then gets that copy).
    if (local) {
      logScan(scanLocalMovie(grant_.real()));
    } else {
      prefetch(swf, webkit_uri_scheme_request_get_web_view(request));
    }
  }

  static void logScan(const MovieScan& scan) {
    g_debug("flash: the movie's drawing: %s (%s)", movieDrawingName(scan.drawing),
            scan.reason.c_str());
  }

  // ---- An http movie, read while its player page loads ----

  // At most this much is read before the movie plays; a bigger movie is not scanned, and what
  // was read goes to Ruffle ahead of the rest of the download.
  static constexpr std::size_t kMostPrefetched = std::size_t{16} << 20;

  struct Prefetch {
    std::string swf;
    std::string target;  // after the redirects followed
    int hops = 0;
    WebKitWebView* view = nullptr;  // compared only
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> body;
    guint status = 0;
    std::string type;
    gint64 length = -1;
    std::string data;
    bool reading = false;  // a read is under way
    bool ended = false;    // data is the whole movie
    bool full = false;     // data is as much as is read ahead; the body goes on
    bool failed = false;   // nothing Ruffle could use: it fetches the movie itself
    bool told = false;     // the debug log has what the movie's drawing needs
    GObjectPtr<WebKitURISchemeRequest> ruffle;  // Ruffle's request, waiting for the read
  };
  using PrefetchRef = std::shared_ptr<Prefetch>;

  void prefetch(const std::string& swf, WebKitWebView* view) {
    dropPrefetch();
    auto p = std::make_shared<Prefetch>();
    p->swf = p->target = swf;
    p->view = view;
    prefetch_ = p;
    sendPrefetch(p);
  }

  SoupSession* session() {
    if (!session_) {
      // The timeout covers every read of the body too: a server that stops sending is left.
      session_.reset(soup_session_new_with_options("timeout", limits_.stallSeconds, nullptr));
    }
    return session_.get();
  }

  void sendPrefetch(const PrefetchRef& p) {
    SoupMessage* message = soup_message_new("GET", p->target.c_str());
    if (!message) return failPrefetch(p, "not an address the fetcher takes");
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    p->message.reset(message);
    g_debug("flash: reading ahead %s", p->target.c_str());
    soup_session_send_async(session(), message, G_PRIORITY_DEFAULT, p->cancellable.get(),
                            &Broker::onPrefetchAnswered, new PrefetchRef(p));
  }

  static void onPrefetchAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    PrefetchRef p = std::move(*static_cast<PrefetchRef*>(data));
    delete static_cast<PrefetchRef*>(data);
    GError* error = nullptr;
    GObjectPtr<GInputStream> body(soup_session_send_finish(SOUP_SESSION(source), result, &error));
    g_clear_error(&error);
    if (instance().prefetch_ != p) return;
    instance().prefetchAnswered(p, std::move(body));
  }

  void prefetchAnswered(const PrefetchRef& p, GObjectPtr<GInputStream> body) {
    if (!body) return failPrefetch(p, "it could not be fetched");
    guint status = soup_message_get_status(p->message.get());
    SoupMessageHeaders* headers = soup_message_get_response_headers(p->message.get());
    if (SOUP_STATUS_IS_REDIRECTION(status)) {
      // The same rule as the fetcher's: only to the movie's own server.
      const char* location = soup_message_headers_get_one(headers, "Location");
      GCharPtr next(location ? g_uri_resolve_relative(p->target.c_str(), location,
                                                      G_URI_FLAGS_ENCODED, nullptr)
                             : nullptr);
      if (!next || p->hops >= kMostRedirects || !grant_.mayFetch(next.get())) {
        return failPrefetch(p, "it was sent elsewhere");
      }
      p->target = next.get();
      ++p->hops;
      return sendPrefetch(p);
    }
    if (status != SOUP_STATUS_OK) {
      return failPrefetch(p, "the server answered " + std::to_string(status));
    }
    const char* type = soup_message_headers_get_content_type(headers, nullptr);
    p->type = type ? type : "application/octet-stream";
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      p->length = soup_message_headers_get_content_length(headers);
    }
    if (p->length > limits_.maxBytes) {
      tooBig_ = comparable(p->swf);
      return failPrefetch(p, "too big");
    }
    p->status = status;
    p->body = std::move(body);
    // Reserved, not touched: no copying as it grows.
    p->data.reserve(std::min<std::size_t>(
                        p->length >= 0 ? static_cast<std::size_t>(p->length) : kMostPrefetched,
                        mostPrefetched()) +
                    kReadAhead);
    readPrefetch(p);
  }

  static constexpr gsize kReadAhead = 64 * 1024;

  std::size_t mostPrefetched() const {
    return std::min<std::size_t>(kMostPrefetched, static_cast<std::size_t>(limits_.maxBytes));
  }

  void readPrefetch(const PrefetchRef& p) {
    p->reading = true;
    g_input_stream_read_bytes_async(p->body.get(), kReadAhead, G_PRIORITY_DEFAULT,
                                    p->cancellable.get(), &Broker::onPrefetchRead,
                                    new PrefetchRef(p));
  }

  static void onPrefetchRead(GObject* source, GAsyncResult* result, gpointer data) {
    PrefetchRef p = std::move(*static_cast<PrefetchRef*>(data));
    delete static_cast<PrefetchRef*>(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    g_clear_error(&error);
    p->reading = false;
    if (instance().prefetch_ != p) {
      if (bytes) g_bytes_unref(bytes);
      return;
    }
    instance().prefetchRead(p, bytes);
  }

  void prefetchRead(const PrefetchRef& p, GBytes* bytes) {
    if (!bytes) return failPrefetch(p, "its download broke off");
    gsize size = 0;
    auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    p->data.append(chunk ? chunk : "", size);
    g_bytes_unref(bytes);
    if (size == 0) {
      p->ended = true;
      settlePrefetch(p, scanMovie(p->data));
    } else if (p->data.size() > mostPrefetched()) {
      p->full = true;
      settlePrefetch(p, {MovieDrawing::Unknown, "too big to read before it plays"});
    } else if (p->ruffle) {
      handOver(p);
    } else {
      readPrefetch(p);
    }
  }

  void failPrefetch(const PrefetchRef& p, const std::string& why) {
    p->failed = true;
    settlePrefetch(p, {MovieDrawing::Unknown, why});
  }

  // The movie was read (or could not be): the log has its drawing, and Ruffle's request, if it
  // came, is answered.
  void settlePrefetch(const PrefetchRef& p, const MovieScan& scan) {
    tellScan(*p, scan);
    if (p->ruffle) handOver(p);
  }

  // Once a start: the whole movie's scan, or why there is none.
  static void tellScan(Prefetch& p, const MovieScan& scan) {
    if (!std::exchange(p.told, true)) logScan(scan);
  }

  // Ruffle's request for the movie the program is reading: true when it is taken care of.
  bool answerFromPrefetch(WebKitURISchemeRequest* request, const std::string& target) {
    PrefetchRef p = prefetch_;
    if (!p || p->ruffle || comparable(target) != comparable(p->swf)) return false;
    if (p->failed) {
      dropPrefetch();
      return false;
    }
    p->ruffle.reset(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    // The rest goes straight on to Ruffle, unscanned.
    tellScan(*p, {MovieDrawing::Unknown, "not read before Ruffle asked"});
    if (!p->reading && (p->ended || p->full || p->body)) handOver(p);
    return true;
  }

  // Ruffle gets what was read and then the rest of the download, through the fetcher's cap.
  void handOver(const PrefetchRef& p) {
    prefetch_.reset();
    GObjectPtr<WebKitURISchemeRequest> request = std::move(p->ruffle);
    if (!tooBig_.empty() && comparable(p->swf) == tooBig_) {
      finishTooBig(request.get(), p->swf);
      return;
    }
    if (p->failed || !p->body) {
      // The fetcher's own way, with its own answer for what went wrong.
      auto call = std::make_unique<ProxyCall>();
      call->request = std::move(request);
      call->cancellable.reset(g_cancellable_new());
      call->method = "GET";
      call->asked = call->target = p->swf;
      downloads_.push_back({webkit_uri_scheme_request_get_web_view(call->request.get()),
                            call->cancellable.get(), p->swf});
      send(std::move(call));
      return;
    }
    g_debug("flash: %s goes to Ruffle from what was read ahead (%zu bytes)", p->swf.c_str(),
            p->data.size());
    downloads_.push_back(
        {webkit_uri_scheme_request_get_web_view(request.get()), p->cancellable.get(), p->swf});
    GObjectPtr<GInputStream> capped(cappedStreamNew(p->body.get(), p->cancellable.get(),
                                                    limits_.maxBytes, &Broker::onStreamGone,
                                                    std::move(p->data), &Broker::onOverLimit));
    paceByPage(request.get(), p->cancellable.get(), capped.get());
    finish(request.get(), static_cast<int>(p->status), p->type.c_str(), capped.get(), p->length,
           nullptr);
  }

  void dropPrefetch() {
    PrefetchRef p = std::move(prefetch_);
    if (!p) return;
    g_cancellable_cancel(p->cancellable.get());
    tellScan(*p, {MovieDrawing::Unknown, "no longer wanted"});
    if (p->ruffle) finishNotFound(p->ruffle.get());
  }

  void servePageFile(WebKitURISchemeRequest* request, std::string_view name) {
    static constexpr std::string_view kPageFiles[] = {"/player.js", "/player.css"};
    if (std::find(std::begin(kPageFiles), std::end(kPageFiles), name) == std::end(kPageFiles)) {
      finishNotFound(request);
      return;
    }
    auto real = resolved(pageDir_ + std::string(name));
    if (!real || !isInside(*real, pageDir_)) {
      finishNotFound(request);
      return;
    }
    finishFile(request, *real, nullptr);
  }

  // A local file: to the full-screen player of the granted SWF within its sandbox, or a SWF to
  // the local page the user opened. Navigations and frames carry no Origin, so who asks is told
  // by the view: its own document is never served as a file.
  void serveLocalFile(WebKitURISchemeRequest* request, const std::string& address,
                      const std::string& host, std::string_view encodedPath) {
    std::string path = unescape(encodedPath);
    std::string origin = requestOrigin(request);
    std::string view = viewUri(request);
    std::string own = playerOrigin(kLocalScheme);
    bool player = showsGrantedPlayer(view, kLocalScheme) && address != view &&
                  host == storeHost(grant_) && (origin.empty() || origin == own);
    bool pageOrigin = origin.empty() || origin == "null" || origin == "file://";
    bool embed = !player && host == kLocalHost && pageOrigin && schemeOf(view) == "file";
    bool allowed = player ? grant_.playerMayRead(path) : embed && grant_.pageMayEmbed(view, path);
    auto real = allowed ? grant_.onDisk(path) : std::nullopt;
    // A page gets movies only; a player its movie as a movie, and files of its folder as data.
    bool asMovie = embed || (real && *real == grant_.real());
    if (!real) {
      g_debug("flash: refused %s (origin \"%s\", view %s)", path.c_str(), origin.c_str(),
              view.c_str());
      finishNotFound(request);
      return;
    }
    finishCheckedFile(request, *real, asMovie, origin.empty() ? nullptr : origin.c_str());
  }

  static constexpr off_t kMostReadWhole = off_t{64} << 20;

  void serveRuffleFile(WebKitURISchemeRequest* request, std::string_view encodedPath) {
    std::string name = unescape(encodedPath);
    auto real = resolved(ruffleDir_ + name);
    if (!real && endsWithNoCase(name, ".wasm")) {
      serveInflatedModule(request, name);
      return;
    }
    if (!real || !isInside(*real, ruffleDir_) || !isRegularFile(*real)) {
      finishNotFound(request);
      return;
    }
    g_debug("flash: serving Ruffle's %s", name.c_str() + 1);
    lookAtMediaRegistry();
    // Read whole: the engine takes a memory stream's 8 KB pieces as they come, where a file's
    // each cost a hop to a worker thread. Ruffle's files are at most 15 MB; anything far
    // bigger put in its folder is streamed as before.
    struct stat info {};
    gchar* data = nullptr;
    gsize size = 0;
    if (stat(real->c_str(), &info) != 0 || info.st_size > kMostReadWhole ||
        !g_file_get_contents(real->c_str(), &data, &size, nullptr)) {
      finishFile(request, *real, "*");
      return;
    }
    GObjectPtr<GInputStream> stream = streamTaking(data, size);
    finish(request, 200, contentTypeFor(*real), stream.get(), static_cast<gint64>(size), "*");
  }

  // A module that travels only as its gzip copy (NAME.wasm.gz), inflated as it is read: for
  // Ruffle's own request (a page that embeds a movie, or a start that could not compile it
  // ahead).
  void serveInflatedModule(WebKitURISchemeRequest* request, const std::string& name) {
    auto real = resolved(ruffleDir_ + name + ".gz");
    gchar* data = nullptr;
    gsize size = 0;
    if (!real || !isInside(*real, ruffleDir_) || !isRegularFile(*real) ||
        !g_file_get_contents(real->c_str(), &data, &size, nullptr)) {
      finishNotFound(request);
      return;
    }
    g_debug("flash: serving Ruffle's %s, inflated from its gzip copy", name.c_str() + 1);
    lookAtMediaRegistry();
    GObjectPtr<GInputStream> gz = streamTaking(data, size);
    GObjectPtr<GZlibDecompressor> inflate(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP));
    GObjectPtr<GInputStream> stream(
        g_converter_input_stream_new(gz.get(), G_CONVERTER(inflate.get())));
    finish(request, 200, "application/wasm", stream.get(), -1, "*");
  }

  // zelmora-ruffle://web/get/http/host:port/path?query fetches http://host:port/path?query for
  // the web player of the granted SWF only: Ruffle reads a SWF with fetch(), and most servers
  // send no CORS headers. Only that SWF's server is reached, the way Flash kept a movie to its
  // site.
  void serveProxied(WebKitURISchemeRequest* request, GUri* uri, const std::string& host,
                    std::string_view rest) {
    auto slash = rest.find('/');
    std::string scheme(rest.substr(0, slash));
    std::string target;
    if (slash != std::string_view::npos && (scheme == "http" || scheme == "https")) {
      target = scheme + "://" + std::string(rest.substr(slash + 1));
      if (const char* query = g_uri_get_query(uri)) target += std::string("?") + query;
    }
    std::string origin = requestOrigin(request);
    bool fromPlayer = showsGrantedPlayer(viewUri(request), kPublicScheme) &&
                      host == storeHost(grant_) &&
                      (origin.empty() || origin == playerOrigin(kPublicScheme));
    const char* given = webkit_uri_scheme_request_get_http_method(request);
    std::string method = given ? given : "GET";
    if (target.empty() || !fromPlayer || (method != "GET" && method != "HEAD") ||
        !grant_.mayFetch(target)) {
      g_debug("flash: refused to fetch %s", target.c_str());
      finishNotFound(request);
      return;
    }
    // Refused for its size once in this start: not fetched again, whoever asks.
    if (!tooBig_.empty() && comparable(target) == tooBig_) {
      finishTooBig(request, target);
      return;
    }
    if (!stopped_.empty() && comparable(target) == stopped_) {
      finishStopped(request, target);
      return;
    }
    if (method == "GET" && answerFromPrefetch(request, target)) return;
    auto call = std::make_unique<ProxyCall>();
    call->request.reset(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    call->cancellable.reset(g_cancellable_new());
    call->method = method;
    call->asked = call->target = target;
    downloads_.push_back(
        {webkit_uri_scheme_request_get_web_view(request), call->cancellable.get(), target});
    send(std::move(call));
  }

  void send(std::unique_ptr<ProxyCall> call) {
    SoupMessage* message = soup_message_new(call->method.c_str(), call->target.c_str());
    if (!message) {
      forget(call->cancellable.get());
      finishNotFound(call->request.get());
      return;
    }
    soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
    g_debug("flash: fetching %s", call->target.c_str());
    call->message.reset(message);
    GCancellable* cancellable = call->cancellable.get();
    soup_session_send_async(session(), message, G_PRIORITY_DEFAULT, cancellable, &Broker::onSent,
                            call.release());
  }

  static void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    instance().sent(SOUP_SESSION(source), result,
                    std::unique_ptr<ProxyCall>(static_cast<ProxyCall*>(data)));
  }

  void sent(SoupSession* session, GAsyncResult* result, std::unique_ptr<ProxyCall> call) {
    GError* error = nullptr;
    GObjectPtr<GInputStream> body(soup_session_send_finish(session, result, &error));
    std::string address = webkit_uri_scheme_request_get_uri(call->request.get());
    if (!body) {
      std::string reason = error ? error->message : "";
      g_clear_error(&error);
      forget(call->cancellable.get());
      finishText(call->request.get(), 502, "text/html",
                 errorPage("无法下载这个文件：" + reason, address));
      return;
    }
    guint status = soup_message_get_status(call->message.get());
    g_debug("flash: %s answered %u", call->target.c_str(), status);
    SoupMessageHeaders* headers = soup_message_get_response_headers(call->message.get());
    if (SOUP_STATUS_IS_REDIRECTION(status)) {
      // Followed here, so a redirect cannot lead the fetcher to a server the user never opened.
      const char* location = soup_message_headers_get_one(headers, "Location");
      GCharPtr next(location ? g_uri_resolve_relative(call->target.c_str(), location,
                                                      G_URI_FLAGS_ENCODED, nullptr)
                             : nullptr);
      if (next && call->hops < kMostRedirects && grant_.mayFetch(next.get())) {
        call->target = next.get();
        ++call->hops;
        send(std::move(call));
      } else {
        g_debug("flash: not following the redirect of %s", call->target.c_str());
        forget(call->cancellable.get());
        finishText(call->request.get(), 502, "text/html",
                   errorPage("这个文件被转到了别的网站。", call->target));
      }
      return;
    }
    const char* type = soup_message_headers_get_content_type(headers, nullptr);
    gint64 length = soup_message_headers_get_content_length(headers);
    if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) length = -1;
    if (length > limits_.maxBytes) {
      forget(call->cancellable.get());
      tooBig_ = comparable(call->asked);
      finishTooBig(call->request.get(), call->target);
      return;
    }
    GObjectPtr<GInputStream> capped(cappedStreamNew(body.get(), call->cancellable.get(),
                                                    limits_.maxBytes, &Broker::onStreamGone, {},
                                                    &Broker::onOverLimit));
    paceByPage(call->request.get(), call->cancellable.get(), capped.get());
    finish(call->request.get(), static_cast<int>(status), type ? type : "application/octet-stream",
           capped.get(), length, nullptr);
  }

  static void onStreamGone(GCancellable* cancellable) { instance().forget(cancellable); }

  // The player page names each download it reads (player.js) and says how far it has read it:
  // the stream then keeps only so far ahead of it.
  void paceByPage(WebKitURISchemeRequest* request, GCancellable* cancellable,
                  GInputStream* capped) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* id = headers ? soup_message_headers_get_one(headers, "X-Zelmora-Read") : nullptr;
    if (!id || !*id) return;
    for (auto& d : downloads_) {
      if (d.cancellable != cancellable) continue;
      g_debug("flash: %s is given out as the page reads it", d.asked.c_str());
      d.readId = id;
      d.pace = std::make_shared<Pace>();
      paceCappedStream(capped, d.pace);
    }
  }

  static void onPageRead(WebKitUserContentManager*, WebKitJavascriptResult* message,
                         gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (!uri || !isInternalUri(uri) || !jsc_value_is_string(value)) return;
    GCharPtr text(jsc_value_to_string(value));
    std::string_view said(text.get());
    auto blank = said.find(' ');
    if (blank == std::string_view::npos) return;
    std::string id(said.substr(0, blank));
    std::int64_t read = g_ascii_strtoll(std::string(said.substr(blank + 1)).c_str(), nullptr, 10);
    for (auto& d : instance().downloads_) {
      if (d.view == view && d.pace && d.readId == id) d.pace->read = std::max(d.pace->read, read);
    }
  }

  // A download went over the limit: its address is not fetched again in this start.
  static void onOverLimit(GCancellable* cancellable) {
    Broker& self = instance();
    for (const auto& d : self.downloads_) {
      if (d.cancellable == cancellable) self.tooBig_ = comparable(d.asked);
    }
  }

  void forget(GCancellable* cancellable) {
    downloads_.remove_if([cancellable](const Download& d) { return d.cancellable == cancellable; });
  }

  // Every download the view's last page started ends with that page.
  void cancelDownloads(WebKitWebView* view) {
    std::vector<GCancellable*> ending;
    for (const auto& d : downloads_) {
      if (d.view == view) ending.push_back(d.cancellable);
    }
    for (GCancellable* c : ending) g_cancellable_cancel(c);
  }

  // ---- Navigations ----

  // A start can stand still inside Ruffle's WebAssembly on the page's own thread, where no
  // timer of the page runs any more. The player page says "alive" every second until its movie
  // shows (or its error does); when that stops for a while, the view's web process is ended and
  // the page loaded again, told that its start before stood still.
  static constexpr gint64 kStallUs = 5 * G_USEC_PER_SEC;
  static constexpr const char* kBeatKey = "zelmora-flash-beat";

  struct Beat {
    Broker* broker;
    WebKitWebView* view;
    gint64 last = 0;
    guint source = 0;
  };

  // The player page's notes: its beats, or lines for the debug log.
  static void onNote(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                     gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (uri && isInternalUri(uri) && jsc_value_is_string(value)) {
      GCharPtr text(jsc_value_to_string(value));
      constexpr std::string_view kBeat = "beat:";
      if (startsWith(text.get(), kBeat)) {
        instance().onBeat(view, std::string_view(text.get()).substr(kBeat.size()));
        return;
      }
    }
    onPlayerNote(manager, message, data);
  }

  static Beat* beatOf(WebKitWebView* view) {
    return static_cast<Beat*>(g_object_get_data(G_OBJECT(view), kBeatKey));
  }

  static void stopBeat(WebKitWebView* view) {
    g_object_set_data(G_OBJECT(view), kBeatKey, nullptr);
  }

  // From the player page's script: "alive" while its start goes on, "done" once it has shown.
  void onBeat(WebKitWebView* view, std::string_view what) {
    if (what != "alive") {
      stopBeat(view);
      return;
    }
    Beat* beat = beatOf(view);
    if (!beat) {
      beat = new Beat{this, view};
      g_object_set_data_full(G_OBJECT(view), kBeatKey, beat, [](gpointer p) {
        auto* beat = static_cast<Beat*>(p);
        if (beat->source) g_source_remove(beat->source);
        delete beat;
      });
      beat->source = g_timeout_add(1000, &Broker::checkBeat, beat);
    }
    beat->last = g_get_monotonic_time();
  }

  static gboolean checkBeat(gpointer p) {
    auto* beat = static_cast<Beat*>(p);
    WebKitWebView* view = beat->view;
    const char* uri = webkit_web_view_get_uri(view);
    std::string swf = uri ? swfAddressOf(uri) : std::string();
    if (swf.empty()) {
      beat->source = 0;
      stopBeat(view);
      return G_SOURCE_REMOVE;
    }
    if (g_get_monotonic_time() - beat->last < kStallUs) return G_SOURCE_CONTINUE;
    g_debug(
        "flash: the player page stopped answering; its web process is ended and the page "
        "starts again");
    beat->broker->stalled_ = swf;
    beat->source = 0;
    stopBeat(view);
    webkit_web_view_terminate_web_process(view);
    webkit_web_view_reload(view);
    return G_SOURCE_REMOVE;
  }

  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    return static_cast<Broker*>(data)->decide(view, decision, type);
  }

  // What the program knows of a view beyond its address.
  struct ViewState {
    std::string pointed;           // the link under the pointer, comparable; empty: none
    std::string keyed;             // the link the user's Tab focused, Enter pressed on it
    std::set<std::string> opened;  // the movies the user opened in the view, comparable
  };

  static ViewState& stateOf(WebKitWebView* view) {
    static const char kKey[] = "zelmora-flash-view";
    auto* state = static_cast<ViewState*>(g_object_get_data(G_OBJECT(view), kKey));
    if (!state) {
      state = new ViewState;
      g_object_set_data_full(G_OBJECT(view), kKey, state,
                             [](gpointer p) { delete static_cast<ViewState*>(p); });
    }
    return *state;
  }

  // The address a link shows when the pointer reaches it is the one a click on it may open:
  // the page cannot swap it under the pointer at mousedown.
  static void onMouseTarget(WebKitWebView* view, WebKitHitTestResult* hit, guint, gpointer) {
    const char* link = webkit_hit_test_result_context_is_link(hit)
                           ? webkit_hit_test_result_get_link_uri(hit)
                           : nullptr;
    stateOf(view).pointed = link ? comparable(link) : std::string();
  }

  // Enter on the link the user moved the focus to (keys.js, in the program's own script world):
  // its activation comes next, and counts as the user's once.
  static void onKeyedLink(WebKitUserContentManager*, WebKitJavascriptResult* message,
                          gpointer view) {
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    if (!jsc_value_is_string(value)) return;
    GCharPtr text(jsc_value_to_string(value));
    stateOf(static_cast<WebKitWebView*>(view)).keyed = comparable(text.get());
  }

  static rules::NavigationKind kindOf(WebKitNavigationType type) {
    switch (type) {
      case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return rules::NavigationKind::Link;
      case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
      case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return rules::NavigationKind::Form;
      case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return rules::NavigationKind::History;
      case WEBKIT_NAVIGATION_TYPE_RELOAD: return rules::NavigationKind::Reload;
      case WEBKIT_NAVIGATION_TYPE_OTHER: break;
    }
    return rules::NavigationKind::Other;
  }

  // The folders whose tree a local address (a page, a listing, a movie or its player) stands
  // for, resolved: its own folder as named and as its links lead.
  static std::vector<std::string> localTreeOf(const std::string& uri) {
    std::string swf = swfAddressOf(uri);
    std::string path = pathOfFileUri(swf.empty() ? uri : swf);
    std::vector<std::string> out;
    if (path.empty() || path[0] != '/') return out;
    bool folder = g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
    std::vector<std::string> named = {folder ? path : folderOf(path)};
    if (auto real = resolved(path); real && !folder) named.push_back(folderOf(*real));
    for (const auto& f : named) {
      auto where = resolved(f);
      if (where && std::find(out.begin(), out.end(), *where) == out.end()) out.push_back(*where);
    }
    return out;
  }

  // The target lies in the tree of what the view shows: below its folder, or for http on its
  // server below its folder.
  static bool insideTree(const std::string& shown, const std::string& target) {
    std::string swf = swfAddressOf(shown);
    const std::string& from = swf.empty() ? shown : swf;
    std::string scheme = schemeOf(target);
    if (scheme == "file") {
      if (schemeOf(from) != "file") return false;
      std::string path = pathOfFileUri(target);
      auto real = path.empty() || path[0] != '/' ? std::nullopt : resolved(path);
      if (!real) return false;
      for (const auto& folder : localTreeOf(from)) {
        if (isInside(*real, folder) && !hiddenBelow(*real, folder)) return true;
      }
      return false;
    }
    if (scheme != "http" && scheme != "https") return false;
    std::string origin = originOf(from);
    if (origin.empty() || origin != originOf(target)) return false;
    auto a = parseUri(from);
    auto b = parseUri(target);
    if (!a || !b) return false;
    std::string page = unescape(g_uri_get_path(a.get()));
    std::string there = unescape(g_uri_get_path(b.get()));
    std::string folder = page.substr(0, page.rfind('/') + 1);
    return !folder.empty() && startsWith(there, folder) && there.find("/../") == std::string::npos;
  }

  // The verdict on a navigation of view to uri; newWindow: one the page asks a window for.
  rules::Verdict judge(WebKitWebView* view, WebKitNavigationAction* action, const std::string& uri,
                       bool newWindow) {
    std::string shown = viewUriOf(view);
    ViewState& state = stateOf(view);
    std::string wanted = comparable(uri);
    bool fromProgram = !newWindow && !expected_.empty() && expected_ == wanted;
    if (fromProgram) expected_.clear();
    std::string swf = swfAddressOf(uri);

    rules::Navigation n;
    n.kind = kindOf(webkit_navigation_action_get_navigation_type(action));
    n.newWindow = newWindow;
    n.byProgram = fromProgram;
    n.gesture = webkit_navigation_action_is_user_gesture(action);
    n.mouseButton = webkit_navigation_action_get_mouse_button(action);
    n.pointedLink = !state.pointed.empty() && state.pointed == wanted;
    n.keyedLink =
        !state.keyed.empty() && state.keyed == wanted && n.kind == rules::NavigationKind::Link;
    if (n.kind == rules::NavigationKind::Link) state.keyed.clear();
    n.from = placeOf(shown);
    n.to = placeOf(uri);
    n.toPlayer = !swf.empty();
    n.playerItself = n.toPlayer && swfAddressOf(shown) == swf && schemeOf(shown) == schemeOf(uri) &&
                     hostOf(shown) == hostOf(uri);
    n.insideTree = !n.toPlayer && insideTree(shown, uri);
    n.openedBefore = n.toPlayer && state.opened.count(comparable(swf)) > 0;
    n.keptToFiles = keptToFiles(shown);
    rules::Verdict verdict = rules::decideNavigation(n);
    if (verdict != rules::Verdict::Let || isSwfAddress(uri) || n.toPlayer) {
      g_debug(
          "flash: %s %s (kind %d%s, gesture %d, button %u, pointed %d, keyed %d, in the tree %d)",
          rules::verdictName(verdict), uri.c_str(), static_cast<int>(n.kind),
          n.newWindow ? ", new window" : "", n.gesture, n.mouseButton, n.pointedLink, n.keyedLink,
          n.insideTree);
    }
    switch (verdict) {
      case rules::Verdict::Refuse:
      case rules::Verdict::Let: break;
      case rules::Verdict::LetAndGrant: grantFor(uri); break;
      case rules::Verdict::Play:
        // Not from inside the engine's decision: the view is still deciding about this one.
        g_idle_add_full(G_PRIORITY_DEFAULT, &PendingLoad::run,
                        new PendingLoad(view, playerPageFor(uri)), &PendingLoad::destroy);
        break;
      case rules::Verdict::ShowPlayer:
        if (grant_.swf() != swf) grantFor(swf);
        state.opened.insert(comparable(swf));
        break;
    }
    return verdict;
  }

  bool decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (!target) return false;
    // An address past any a page may take is the web view's to refuse; not copied here.
    if (std::strlen(target) > kLongestLookedAtAddress) return false;
    switch (judge(view, action, target, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)) {
      case rules::Verdict::Let:
      case rules::Verdict::LetAndGrant: return false;
      case rules::Verdict::Refuse:
      case rules::Verdict::Play: webkit_policy_decision_ignore(decision); return true;
      case rules::Verdict::ShowPlayer: break;
    }
    // Our player pages play with sound from the start, as the plug-in did.
    GObjectPtr<WebKitWebsitePolicies> policies(
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    webkit_policy_decision_use_with_policies(decision, policies.get());
    return true;
  }

  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Broker*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_STARTED) {
      self->cancelDownloads(view);
      // A load the view starts after a stop (the user's 刷新, another address) may fetch anew.
      self->stopped_.clear();
      // A page on its way counts as alive until its script runs.
      if (Beat* beat = beatOf(view)) beat->last = g_get_monotonic_time();
      // The view left the player of the movie being read.
      if (self->prefetch_ && self->prefetch_->view == view &&
          swfAddressOf(uri ? uri : "") != self->prefetch_->swf) {
        self->dropPrefetch();
      }
    }
    bool internal = uri && isInternalUri(uri);
    // Pages other than ours expect the engine's white under them.
    if (event == WEBKIT_LOAD_COMMITTED && !internal) {
      static const GdkRGBA kWhite = {1, 1, 1, 1};
      webkit_web_view_set_background_color(view, &kWhite);
    }
    if (event == WEBKIT_LOAD_FINISHED && internal) gtk_widget_grab_focus(GTK_WIDGET(view));
  }

  struct Download {
    WebKitWebView* view;  // compared only, never used
    GCancellable* cancellable;
    std::string asked;        // the address asked for
    std::string readId = {};  // the player page's name for it
    std::shared_ptr<Pace> pace = {};
  };

  std::string ruffleDir_;  // resolved folder of Ruffle's files
  std::string pageDir_;    // resolved folder of the player page
  std::string embedScript_;
  std::string keysScript_;
  std::string resourceDir_;
  bool registryLooked_ = false;
  Grant grant_;           // what the user's last navigation allows
  std::string opened_;    // the SWF the user last opened, named on its error page
  std::string stalled_;   // the SWF whose player page stood still, until it is served again
  std::string expected_;  // the program's own next navigation, until its policy decision
  FetchLimits limits_;
  GObjectPtr<SoupSession> session_;
  std::shared_ptr<Prefetch> prefetch_;  // the http movie being read while its page loads
  std::set<WebKitWebContext*> contexts_;
  std::list<Download> downloads_;
  std::string tooBig_;   // a movie this start refused for its size, comparable
  std::string stopped_;  // a movie the user stopped, until the view's next load, comparable
};

}  // namespace

Grant Grant::forAddress(const std::string& uri) {
  Grant grant;
  if (schemeOf(uri) == "file") {
    std::string path = pathOfFileUri(uri);
    auto real = path.empty() || path[0] != '/' ? std::nullopt : resolved(path);
    // The user opened it: a name written on Windows is found as Windows would find it.
    if (!real && !path.empty() && path[0] == '/') {
      // A Windows absolute name (file:///D:/课程/1.swf) through the drive table first.
      std::string named = platform::drivePath(path, platform::listDrives());
      if (named.empty()) named = path;
      real = resolved(named);
      if (!real) {
        if (auto found = posix::windowsNames().find(named, "/")) {
          real = resolved(*found);
          // The movie's own requests name its folder as the address did.
          if (real) grant.asked_ = {folderOf(named), folderOf(*real)};
        }
      }
    }
    if (!real || !isRegularFile(*real)) return grant;
    if (isSwfAddress(uri)) {
      // A movie by its first bytes, not by its name: anything else named .swf opens nothing.
      std::string head = readHead(*real, 4096);
      if (!rules::hasSwfSignature(head)) return grant;
      grant.swf_ = uri;
      grant.sandbox_ =
          swfUsesNetwork(head) ? Sandbox::LocalWithNetwork : Sandbox::LocalWithFilesystem;
    } else {
      grant.sandbox_ = Sandbox::LocalPage;
    }
    grant.real_ = *real;
    // The folder as named and as resolved: a tutorial may link its movie from elsewhere.
    for (const std::string& folder : {folderOf(path), folderOf(*real)}) {
      auto where = resolved(folder);
      if (where &&
          std::find(grant.folders_.begin(), grant.folders_.end(), *where) == grant.folders_.end())
        grant.folders_.push_back(*where);
    }
  } else if (isSwfAddress(uri)) {
    grant.origin_ = originOf(uri);
    if (!grant.origin_.empty()) {
      grant.swf_ = uri;
      grant.sandbox_ = Sandbox::Remote;
    }
  }
  return grant;
}

std::optional<std::string> Grant::onDisk(const std::string& path) const {
  if (path.empty() || path[0] != '/') return std::nullopt;
  if (auto real = resolved(path)) return real;
  // Only after the name as written missed, and only inside the grant's folders: a miss here
  // looks like any miss. A Windows absolute name (/D:/课程/a.xml) is first what the drive table
  // makes of it, and then bound by the same folders as any name.
  std::string asked = platform::drivePath(path, platform::listDrives());
  if (asked.empty()) {
    asked = path;
  } else if (auto real = resolved(asked)) {
    return real;
  }
  if (!asked_.first.empty() && asked.compare(0, asked_.first.size() + 1, asked_.first + "/") == 0)
    asked = asked_.second + asked.substr(asked_.first.size());
  for (const auto& folder : folders_) {
    if (auto found = posix::windowsNames().find(asked, folder)) return resolved(*found);
  }
  return std::nullopt;
}

bool Grant::playerMayRead(const std::string& path) const {
  auto real = onDisk(path);
  if (!real || !isRegularFile(*real)) return false;
  if (sandbox_ == Sandbox::LocalWithNetwork) return *real == real_;
  if (sandbox_ != Sandbox::LocalWithFilesystem) return false;
  for (const auto& folder : folders_) {
    if (isInside(*real, folder) && !hiddenBelow(*real, folder)) return true;
  }
  return false;
}

bool Grant::pageMayEmbed(const std::string& pageUri, const std::string& path) const {
  if (sandbox_ != Sandbox::LocalPage || path.empty() || path[0] != '/' ||
      !endsWithNoCase(path, ".swf"))
    return false;
  auto page = resolved(pathOfFileUri(pageUri));
  auto real = onDisk(path);
  if (!page || !real || !isRegularFile(*real) || !rules::hasSwfSignature(readHead(*real, 3)))
    return false;
  auto inside = [this](const std::string& p) {
    for (const auto& folder : folders_) {
      if (isInside(p, folder) && !hiddenBelow(p, folder)) return true;
    }
    return false;
  };
  return inside(*page) && inside(*real);
}

bool Grant::mayFetch(const std::string& uri) const {
  return sandbox_ == Sandbox::Remote && !origin_.empty() && originOf(uri) == origin_;
}

FetchLimits FetchLimits::fromEnvironment() {
  FetchLimits limits;
  auto number = [](const char* name) -> std::int64_t {
    const char* text = g_getenv(name);
    if (!text || !*text) return 0;
    char* end = nullptr;
    gint64 value = g_ascii_strtoll(text, &end, 10);
    return end && *end == '\0' && value > 0 ? value : 0;
  };
  if (std::int64_t mb = number("ZELMORA_FLASH_FETCH_LIMIT_MB");
      mb > 0 && mb < (std::int64_t{1} << 40))
    limits.maxBytes = mb << 20;
  if (std::int64_t s = number("ZELMORA_FLASH_FETCH_STALL_SECONDS"); s > 0 && s < 100000)
    limits.stallSeconds = static_cast<unsigned>(s);
  return limits;
}

void setFetchLimits(const FetchLimits& limits) { Broker::instance().setLimits(limits); }

void installFrom(WebKitWebContext* context, const std::string& resourceDir) {
  Broker::instance().install(context, resourceDir);
}

void install(WebKitWebContext* context) { installFrom(context, programDir()); }

void addToPage(WebKitUserContentManager* manager) {
  const std::string& keys = Broker::instance().keysScript();
  if (!keys.empty()) {
    WebKitUserScript* script = webkit_user_script_new_for_world(
        keys.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kKeysWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  const std::string& source = Broker::instance().embedScript();
  if (source.empty()) return;
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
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
  return Broker::instance().playerPageFor(swfUri);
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

void noteUserNavigation(const std::string& uri) { Broker::instance().noteUserNavigation(uri); }

void configureView(WebKitWebView* view) { Broker::instance().configureView(view); }

bool takeNewWindow(WebKitWebView* view, WebKitNavigationAction* action) {
  return Broker::instance().takeNewWindow(view, action);
}

void userStopped(WebKitWebView* view) { Broker::instance().userStopped(view); }

}  // namespace zelmora::gtk::flash
