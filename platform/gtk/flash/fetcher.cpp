// Downloads files for the web player with libsoup and streams them back as answers to WebKit
// scheme requests. serve() refuses a request, lets the prefetcher answer it, or passes it through
// fetch(), send() and sent(), which calls send() again for a redirect it follows. downloads_ lists
// the transfers by their cancellable until forget(), and pacing, the size limit and cancelling all
// find theirs there. Static callbacks reach the object through one file-level pointer, so the
// Fetcher has to outlive its transfers.
#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/fetcher.h"

#include <algorithm>
#include <vector>

#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/capped-stream.h"
#include "platform/gtk/flash/prefetch.h"
#include "platform/gtk/flash/responses.h"

namespace zelmora::gtk::flash {

// One download on its way to an answer. It travels as the user data of the asynchronous send:
// send() releases it, onSent() takes it back, and a redirect hands it to send() again.
struct ProxyCall {
  GObjectPtr<WebKitURISchemeRequest> request;
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GCancellable> cancellable;
  std::string method;
  std::string asked;   // the address asked for
  std::string target;  // and where it led
  int hops = 0;
};

FetchLimits FetchLimits::fromEnvironment() {
  FetchLimits limits;
  // Gives 0 for unset or unusable text, which leaves the default in place. "12x" is turned down
  // whole, since end stops at the "x".
  auto number = [](const char* name) -> std::int64_t {
    const char* text = g_getenv(name);
    if (!text || !*text) return 0;
    char* end = nullptr;
    gint64 value = g_ascii_strtoll(text, &end, 10);
    return end && *end == '\0' && value > 0 ? value : 0;
  };
  // Shifting turns megabytes into bytes: 64 becomes 67108864. Below 2^40 the result stays under
  // 2^60, so it cannot overflow.
  if (std::int64_t mb = number("ZELMORA_FLASH_FETCH_LIMIT_MB");
      mb > 0 && mb < (std::int64_t{1} << 40))
    limits.maxBytes = mb << 20;
  if (std::int64_t s = number("ZELMORA_FLASH_FETCH_STALL_SECONDS"); s > 0 && s < 100000)
    limits.stallSeconds = static_cast<unsigned>(s);
  return limits;
}

namespace {

// The one fetcher, for the capped streams' and the page's callbacks.
Fetcher* fetcher = nullptr;

}  // namespace

Fetcher::Fetcher(Session& session) : s_(session) { fetcher = this; }

Fetcher::~Fetcher() {
  // A Fetcher made later may have taken the pointer over; then it stays.
  if (fetcher == this) fetcher = nullptr;
}

void Fetcher::watch(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // Registering fails when the manager already has the name, so watching twice does not connect
  // the signal twice. The connection ends with the view.
  if (webkit_user_content_manager_register_script_message_handler(manager, "zelmoraFlashRead")) {
    g_signal_connect_object(manager, "script-message-received::zelmoraFlashRead",
                            G_CALLBACK(&Fetcher::onPageRead), view, GConnectFlags(0));
  }
}

// zelmora-ruffle://web/get/http/host:port/path?query fetches http://host:port/path?query for
// the web player of the granted SWF only: Ruffle reads a SWF with fetch(), and most servers
// send no CORS headers. Only that SWF's server is reached, the way Flash kept a movie to its
// site.
void Fetcher::serve(const SchemeRequest& r) {
  WebKitURISchemeRequest* request = r.request;
  GUri* uri = r.uri;
  const std::string& host = r.host;
  // The path must already be known to start with kGetPrefix. "/get/http/host:80/a.swf" leaves
  // "http/host:80/a.swf", whose first slash parts the scheme from the rest; without a slash target
  // stays empty and is refused below.
  std::string_view rest = r.path.substr(kGetPrefix.size());
  auto slash = rest.find('/');
  std::string scheme(rest.substr(0, slash));
  std::string target;
  if (slash != std::string_view::npos && (scheme == "http" || scheme == "https")) {
    target = scheme + "://" + std::string(rest.substr(slash + 1));
    if (const char* query = g_uri_get_query(uri)) target += std::string("?") + query;
  }
  std::string origin = requestOrigin(request);
  // The page shown, the host and the origin must all fit the present grant. An empty origin passes
  // because browsers leave the header out of same-origin GET requests.
  bool fromPlayer = s_.showsGrantedPlayer(viewUri(request), kPublicScheme) &&
                    host == storeHost(s_.grant) &&
                    (origin.empty() || origin == s_.playerOrigin(kPublicScheme));
  const char* given = webkit_uri_scheme_request_get_http_method(request);
  std::string method = given ? given : "GET";
  if (target.empty() || !fromPlayer || (method != "GET" && method != "HEAD") ||
      !mayFetch(s_.grant, target)) {
    g_debug("flash: refused to fetch %s", target.c_str());
    finishNotFound(request);
    return;
  }
  // Refused for its size once in this start: not fetched again, whoever asks.
  if (!s_.tooBig.empty() && comparable(target) == s_.tooBig) {
    finishTooBig(request, target);
    return;
  }
  if (!s_.stopped.empty() && comparable(target) == s_.stopped) {
    finishStopped(request, target);
    return;
  }
  // A HEAD wants no body, so it does not use up the prefetched one.
  if (method == "GET" && prefetcher_ && prefetcher_->answer(request, target)) return;
  fetch(GObjectPtr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))),
        method, target);
}

void Fetcher::fetch(GObjectPtr<WebKitURISchemeRequest> request, const std::string& method,
                    const std::string& target) {
  auto call = std::make_unique<ProxyCall>();
  call->request = std::move(request);
  call->cancellable.reset(g_cancellable_new());
  call->method = method;
  call->asked = call->target = target;
  // Listed before sending, so cancelDownloads() can reach it while the server has yet to answer.
  downloads_.push_back({webkit_uri_scheme_request_get_web_view(call->request.get()),
                        call->cancellable.get(), target});
  send(std::move(call));
}

// For a body opened elsewhere, of which prefix was already read. The length is not compared with
// the limit here; the stream counts the bytes, prefix included, and fails once they go over.
void Fetcher::answerWith(WebKitURISchemeRequest* request, GCancellable* cancellable,
                         const std::string& asked, GInputStream* body, std::string prefix,
                         int status, const char* type, gint64 length) {
  downloads_.push_back({webkit_uri_scheme_request_get_web_view(request), cancellable, asked});
  GObjectPtr<GInputStream> capped(cappedStreamNew(body, cancellable, s_.limits.maxBytes,
                                                  &Fetcher::onStreamGone, std::move(prefix),
                                                  &Fetcher::onOverLimit));
  // Has to follow the push_back above: paceByPage() looks the entry up in downloads_.
  paceByPage(request, cancellable, capped.get());
  finish(request, status, type, capped.get(), length, nullptr);
}

void Fetcher::send(std::unique_ptr<ProxyCall> call) {
  SoupMessage* message = soup_message_new(call->method.c_str(), call->target.c_str());
  if (!message) {
    forget(call->cancellable.get());
    finishNotFound(call->request.get());
    return;
  }
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  g_debug("flash: fetching %s", call->target.c_str());
  call->message.reset(message);
  // Fetched beforehand, because arguments are evaluated in no fixed order and release() empties
  // call.
  GCancellable* cancellable = call->cancellable.get();
  soup_session_send_async(s_.soup(), message, G_PRIORITY_DEFAULT, cancellable, &Fetcher::onSent,
                          call.release());
}

void Fetcher::onSent(GObject* source, GAsyncResult* result, gpointer data) {
  fetcher->sent(SOUP_SESSION(source), result,
                std::unique_ptr<ProxyCall>(static_cast<ProxyCall*>(data)));
}

void Fetcher::sent(SoupSession* session, GAsyncResult* result, std::unique_ptr<ProxyCall> call) {
  GError* error = nullptr;
  GObjectPtr<GInputStream> body(soup_session_send_finish(session, result, &error));
  std::string address = webkit_uri_scheme_request_get_uri(call->request.get());
  if (!body) {
    std::string reason = error ? error->message : "";
    g_clear_error(&error);
    // No capped stream exists yet to report its end through onStreamGone(), so the entry is
    // dropped by hand.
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
    // Location may be relative: "b.swf" seen from "/a/x.swf" leads to "/a/b.swf". Without a usable
    // one next is null and the error page follows.
    GCharPtr next(location ? g_uri_resolve_relative(call->target.c_str(), location,
                                                    G_URI_FLAGS_ENCODED, nullptr)
                           : nullptr);
    // hops starts at 0, so exactly kMostRedirects are followed. The entry in downloads_ stays the
    // same throughout, as the cancellable does.
    if (next && call->hops < kMostRedirects && mayFetch(s_.grant, next.get())) {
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
  // Only a Content-Length body has a known size. Otherwise -1 says unknown, passes the check
  // below, and leaves the limit to the stream.
  if (soup_message_headers_get_encoding(headers) != SOUP_ENCODING_CONTENT_LENGTH) length = -1;
  if (length > s_.limits.maxBytes) {
    forget(call->cancellable.get());
    // The address asked for, not where it led, since serve() compares it with what the page asks
    // next.
    s_.tooBig = comparable(call->asked);
    finishTooBig(call->request.get(), call->target);
    return;
  }
  // The stream takes its own references to body and cancellable, so both outlast call.
  GObjectPtr<GInputStream> capped(cappedStreamNew(body.get(), call->cancellable.get(),
                                                  s_.limits.maxBytes, &Fetcher::onStreamGone, {},
                                                  &Fetcher::onOverLimit));
  paceByPage(call->request.get(), call->cancellable.get(), capped.get());
  finish(call->request.get(), static_cast<int>(status), type ? type : "application/octet-stream",
         capped.get(), length, nullptr);
}

void Fetcher::onStreamGone(GCancellable* cancellable) { fetcher->forget(cancellable); }

void Fetcher::paceByPage(WebKitURISchemeRequest* request, GCancellable* cancellable,
                         GInputStream* capped) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* id = headers ? soup_message_headers_get_one(headers, "X-Zelmora-Read") : nullptr;
  // Without an id from the page the stream is not paced, as no report could ever move it on.
  if (!id || !*id) return;
  for (auto& d : downloads_) {
    if (d.cancellable != cancellable) continue;
    g_debug("flash: %s is given out as the page reads it", d.asked.c_str());
    d.readId = id;
    d.pace = std::make_shared<Pace>();
    paceCappedStream(capped, d.pace);
  }
}

void Fetcher::onPageRead(WebKitUserContentManager*, WebKitJavascriptResult* message,
                         gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!uri || !isInternalUri(uri) || !jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  std::string_view said(text.get());
  // A report reads "id count": "7 1048576" says that 1048576 bytes of read 7 have arrived.
  auto blank = said.find(' ');
  if (blank == std::string_view::npos) return;
  std::string id(said.substr(0, blank));
  std::int64_t read = g_ascii_strtoll(std::string(said.substr(blank + 1)).c_str(), nullptr, 10);
  for (auto& d : fetcher->downloads_) {
    // The count is a total, and max() keeps a late, smaller one from setting it back. With 12 MB
    // given out, the stream's 8 MB window holds it until this reaches 4 MB.
    if (d.view == view && d.pace && d.readId == id) d.pace->read = std::max(d.pace->read, read);
  }
}

// The entry is still listed here, as only the stream's finalizer removes it. Once noted, serve()
// answers the same address as too big without fetching.
void Fetcher::onOverLimit(GCancellable* cancellable) {
  Fetcher& self = *fetcher;
  for (const auto& d : self.downloads_) {
    if (d.cancellable == cancellable) self.s_.tooBig = comparable(d.asked);
  }
}

void Fetcher::forget(GCancellable* cancellable) {
  downloads_.remove_if([cancellable](const Download& d) { return d.cancellable == cancellable; });
}

void Fetcher::cancelDownloads(WebKitWebView* view) {
  // Gathered first, because cancelling runs handlers at once and a forget() among them would
  // change the list being walked.
  std::vector<GCancellable*> ending;
  for (const auto& d : downloads_) {
    if (d.view == view) ending.push_back(d.cancellable);
  }
  for (GCancellable* c : ending) g_cancellable_cancel(c);
}

}  // namespace zelmora::gtk::flash
