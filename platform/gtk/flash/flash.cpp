// Sends each request of the two internal schemes to the handler for its host and path, and turns
// the addresses the user opens into grants. One Broker, built at first use, owns the parts and the
// Session they share, so a grant, a stop or an expected address set by one part is seen by the
// others at once. The free functions at the end pass their calls on to it. install has to run
// before addToPage, because it reads the scripts that addToPage hands to a page's content manager.
#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/flash.h"

#include <gtk/gtk.h>

#include <set>
#include <string_view>

#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/fetcher.h"
#include "platform/gtk/flash/flash-internal.h"
#include "platform/gtk/flash/local-files.h"
#include "platform/gtk/flash/navigation-guard.h"
#include "platform/gtk/flash/page-files.h"
#include "platform/gtk/flash/player-page.h"
#include "platform/gtk/flash/prefetch.h"
#include "platform/gtk/flash/renderer-choice.h"
#include "platform/gtk/flash/responses.h"
#include "platform/gtk/flash/ruffle-files.h"
#include "platform/gtk/flash/scheme-handler.h"
#include "platform/gtk/flash/session.h"
#include "platform/gtk/flash/start-watch.h"
#include "platform/gtk/flash/view-paint.h"
#include "platform/text.h"

namespace zelmora::gtk::flash {
namespace {

using platform::text::startsWith;

// The wiring of the Flash piece: the two schemes routed to their handlers, a view's signals to
// the parts that watch them, and the grant each user navigation makes.
class Broker {
 public:
  static Broker& instance() {
    static Broker broker;
    return broker;
  }

  void install(WebKitWebContext* context, const std::string& resourceDir);
  const std::string& embedScript() const { return s_.embedScript; }
  const std::string& keysScript() const { return s_.keysScript; }
  std::string playerPageFor(const std::string& swfUri);
  void noteUserNavigation(const std::string& uri);
  void setLimits(const FetchLimits& limits);
  void userStopped(WebKitWebView* view);
  bool takeNewWindow(WebKitWebView* view, WebKitNavigationAction* action) {
    return guard_.takeNewWindow(view, action);
  }
  void configureView(WebKitWebView* view);

 private:
  // The two need each other: prefetcher_ takes fetcher_ when it is built, and fetcher_ learns of
  // prefetcher_ only here, once both exist.
  Broker() { fetcher_.setPrefetcher(&prefetcher_); }

  void grantFor(const std::string& uri);
  static void onScheme(WebKitURISchemeRequest* request, gpointer data);
  // The handler of a request of the local or the public scheme; null: none may have it.
  SchemeHandler* route(const SchemeRequest& r);
  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data);

  // Members are built in this order: s_ comes first because the parts below are given a reference
  // to it, and playerPage_ follows the prefetcher_ it takes.
  Session s_;
  Fetcher fetcher_{s_};
  Prefetcher prefetcher_{s_, fetcher_};
  PlayerPage playerPage_{s_, prefetcher_};
  LocalFiles localFiles_{s_};
  PageFiles pageFiles_{s_};
  RuffleFiles ruffleFiles_{s_};
  StartWatch startWatch_{s_};
  NavigationGuard guard_{s_, [this](const std::string& uri) { grantFor(uri); }};
  std::set<WebKitWebContext*> contexts_;
};

void Broker::install(WebKitWebContext* context, const std::string& resourceDir) {
  // A second call for the same context changes nothing. A further context shares the Session, so
  // the folders and scripts read for it replace the earlier ones.
  if (contexts_.count(context)) return;
  contexts_.insert(context);
  s_.ruffleDir = resolved(resourceDir + "/ruffle").value_or(resourceDir + "/ruffle");
  s_.pageDir = resolved(resourceDir + "/flash").value_or(resourceDir + "/flash");
  s_.embedScript = readFile(s_.pageDir + "/embed.js");
  // Movies in pages play at the player page's quality too.
  constexpr std::string_view kQuality = "@ZELMORA_EMBED_QUALITY@";
  if (auto at = s_.embedScript.find(kQuality); at != std::string::npos) {
    s_.embedScript.replace(at, kQuality.size(), playerQuality());
  }
  s_.keysScript = readFile(s_.pageDir + "/keys.js");
  s_.resourceDir = resourceDir;
  webkit_web_context_register_uri_scheme(context, kLocalScheme, &Broker::onScheme, this, nullptr);
  webkit_web_context_register_uri_scheme(context, kPublicScheme, &Broker::onScheme, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Local: no remote page can link to, frame or fetch anything of it.
  webkit_security_manager_register_uri_scheme_as_local(security, kLocalScheme);
  // Secure keeps an https page that uses these addresses free of mixed-content blocking; CORS
  // enabled lets cross-origin requests to them be made at all.
  for (const char* scheme : {kLocalScheme, kPublicScheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
}

// The grant has to come first, because storeHost reads the page's host from it. The movie's
// address is escaped, so that a & or # of its own does not end the swf value. The finished address
// is kept as expected: the guard takes the next navigation to it as the program's own, once.
std::string Broker::playerPageFor(const std::string& swfUri) {
  s_.lookAtMediaRegistry();
  grantFor(swfUri);
  s_.opened = swfUri;
  bool local = schemeOf(swfUri) == "file";
  std::string host = storeHost(s_.grant);
  if (host.empty()) host = local ? kLocalHost : kWebHost;  // for its error page
  std::string page = std::string(local ? kLocalScheme : kPublicScheme) + "://" + host;
  page += std::string(kPlayerPath) + "?swf=" + escapeComponent(swfUri);
  s_.expected = comparable(page);
  return page;
}

void Broker::noteUserNavigation(const std::string& uri) {
  grantFor(uri);
  s_.expected = comparable(uri);
}

void Broker::setLimits(const FetchLimits& limits) {
  s_.limits = limits;
  s_.soupSession.reset();
}

void Broker::userStopped(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  // A stop counts only when the view shows an internal page for the movie now granted; any other
  // page leaves the Session as it is.
  if (!uri || !isInternalUri(uri) || s_.grant.swf().empty()) return;
  std::string swf = swfAddressOf(uri);
  if (swf.empty() || comparable(swf) != comparable(s_.grant.swf())) return;
  // Noted before anything is cut off, so that a retry set off by the cut already finds the movie
  // stopped.
  s_.stopped = comparable(swf);
  g_debug("flash: the user stopped %s", swf.c_str());
  if (prefetcher_.view() == view) prefetcher_.drop();
  fetcher_.cancelDownloads(view);
}

void Broker::configureView(WebKitWebView* view) {
  guard_.watch(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(&Broker::onLoadChanged), this);
  paintBlackUnderPlayerPages(view);
  startWatch_.watch(view);
  fetcher_.watch(view);
}

// The guard makes its grants through here too, so what was read ahead under the old grant is
// dropped before that grant is replaced.
void Broker::grantFor(const std::string& uri) {
  prefetcher_.drop();
  // A new start may try a movie refused before: the server may have changed it.
  s_.tooBig.clear();
  s_.grant = grantForAddress(uri);
  g_debug("flash: granted %s to %s", sandboxName(s_.grant.sandbox()), uri.c_str());
}

void Broker::onScheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<Broker*>(data);
  std::string address = webkit_uri_scheme_request_get_uri(request);
  auto uri = parseUri(address);
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  if (!host || !*host) {
    finishNotFound(request);
    return;
  }
  // The parsed uri stays owned by this call, so the pointer in r is good only until serve returns.
  SchemeRequest r{request,
                  address,
                  uri.get(),
                  host,
                  g_uri_get_path(uri.get()),
                  std::string_view(webkit_uri_scheme_request_get_scheme(request)) == kLocalScheme};
  self->route(r)->serve(r);
}

// The order of the tests decides: on the Ruffle host a path goes to ruffleFiles_ even if it starts
// with kGetPrefix, as the host is looked at first. Addresses that no test takes go to pageFiles_,
// so a handler comes back in each case and onScheme uses it unchecked.
SchemeHandler* Broker::route(const SchemeRequest& r) {
  if (r.local) {
    if (r.path == kPlayerPath) return &playerPage_;
    if (startsWith(r.path, kFilePrefix)) return &localFiles_;
    return &pageFiles_;
  }
  if (r.host == kRuffleHost && !r.path.empty()) return &ruffleFiles_;
  if (r.path == kPlayerPath) return &playerPage_;
  if (startsWith(r.path, kGetPrefix)) return &fetcher_;
  return &pageFiles_;
}

void Broker::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<Broker*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_STARTED) {
    self->fetcher_.cancelDownloads(view);
    // A load the view starts after a stop (the user's 刷新, another address) may fetch anew.
    self->s_.stopped.clear();
    // A page on its way counts as alive until its script runs.
    self->startWatch_.loadStarted(view);
    // The view left the player of the movie being read.
    if (self->prefetcher_.view() == view &&
        swfAddressOf(uri ? uri : "") != self->prefetcher_.swf()) {
      // When a load starts, the view already gives the new address. Opening the player of the very
      // movie being read ahead therefore keeps it, while another address, or none, drops it.
      self->prefetcher_.drop();
    }
  }
  bool internal = uri && isInternalUri(uri);
  // Pages other than ours expect the engine's white under them.
  if (event == WEBKIT_LOAD_COMMITTED && !internal) {
    // Set when the new page is committed, not when its load starts, so the page still on show
    // keeps its background until it is replaced.
    static const GdkRGBA kWhite = {1, 1, 1, 1};
    webkit_web_view_set_background_color(view, &kWhite);
  }
  if (event == WEBKIT_LOAD_FINISHED && internal) gtk_widget_grab_focus(GTK_WIDGET(view));
}

}  // namespace

void setFetchLimits(const FetchLimits& limits) { Broker::instance().setLimits(limits); }

void installFrom(WebKitWebContext* context, const std::string& resourceDir) {
  Broker::instance().install(context, resourceDir);
}

void install(WebKitWebContext* context) { installFrom(context, programDir()); }

void addToPage(WebKitUserContentManager* manager) {
  const std::string& keys = Broker::instance().keysScript();
  if (!keys.empty()) {
    // The keys script runs in a world of its own, where the page's scripts cannot reach its
    // variables, and only in the top frame.
    WebKitUserScript* script = webkit_user_script_new_for_world(
        keys.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kKeysWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  const std::string& source = Broker::instance().embedScript();
  if (source.empty()) return;
  // The embed script joins the page's own world in every frame, at document start, before the
  // page's scripts run.
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

std::string playerPageFor(const std::string& swfUri) {
  return Broker::instance().playerPageFor(swfUri);
}

void noteUserNavigation(const std::string& uri) { Broker::instance().noteUserNavigation(uri); }

void configureView(WebKitWebView* view) { Broker::instance().configureView(view); }

bool takeNewWindow(WebKitWebView* view, WebKitNavigationAction* action) {
  return Broker::instance().takeNewWindow(view, action);
}

void userStopped(WebKitWebView* view) { Broker::instance().userStopped(view); }

}  // namespace zelmora::gtk::flash
