// Gathers the facts of a navigation or a new window, has the shared rules decide, and carries out
// their verdict. Policy decisions come in through decide and windows through takeNewWindow; both
// end in judge, which may also make a grant, queue a player page or note a movie as opened. The
// mouse and key signals that come before a navigation leave the user's link in the view's
// ViewState, and the Session's expected address marks a load the program began. judge uses up some
// of these facts, so it must run once for each navigation.
#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/navigation-guard.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "flash/sandbox.h"
#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/flash.h"
#include "platform/gtk/flash/responses.h"
#include "platform/text.h"

namespace zelmora::gtk::flash {

namespace rules = ::zelmora::flash;

namespace {

using platform::text::startsWith;
using ::zelmora::flash::isInside;

// The facts of an address for the place rule.
rules::Place placeOf(const std::string& uri) {
  rules::Address a;
  a.empty = uri.empty();
  a.scheme = schemeOf(uri);
  a.internal = isInternalUri(uri);
  // A player page brings two schemes: for a local movie, a.scheme is zelmora-flash and
  // a.playsScheme is file.
  if (a.internal) {
    std::string swf = swfAddressOf(uri);
    if (!swf.empty()) a.playsScheme = schemeOf(swf);
  }
  a.swfName = isSwfAddress(uri);
  return rules::placeOf(a);
}

// A load to start once the current signal has returned; forgotten if the view goes first.
struct PendingLoad {
  explicit PendingLoad(WebKitWebView* view, std::string address) : uri(std::move(address)) {
    g_weak_ref_init(&view_, view);
  }
  ~PendingLoad() { g_weak_ref_clear(&view_); }
  // GLib keeps track of a weak reference by its address, so this object must not be copied or
  // moved.
  PendingLoad(const PendingLoad&) = delete;
  PendingLoad& operator=(const PendingLoad&) = delete;

  static gboolean run(gpointer data) {
    auto* self = static_cast<PendingLoad*>(data);
    if (GObjectPtr<WebKitWebView> view{static_cast<WebKitWebView*>(g_weak_ref_get(&self->view_))}) {
      webkit_web_view_load_uri(view.get(), self->uri.c_str());
    }
    // Removing the source makes GLib call destroy, which frees self; run must not free it as well.
    return G_SOURCE_REMOVE;
  }
  static void destroy(gpointer data) { delete static_cast<PendingLoad*>(data); }

  std::string uri;

 private:
  GWeakRef view_;
};

}  // namespace

NavigationGuard::NavigationGuard(Session& session, std::function<void(const std::string&)> grantFor)
    : s_(session), grantFor_(std::move(grantFor)) {}

void NavigationGuard::watch(WebKitWebView* view) {
  // The first decide-policy handler to return TRUE ends the signal, so this one works only if it
  // is connected before the web view's own.
  g_signal_connect(view, "decide-policy", G_CALLBACK(&NavigationGuard::onDecidePolicy), this);
  g_signal_connect(view, "mouse-target-changed", G_CALLBACK(&NavigationGuard::onMouseTarget),
                   nullptr);
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  if (webkit_user_content_manager_register_script_message_handler_in_world(
          manager, "zelmoraFlashKeys", kKeysWorld)) {
    // The handler is tied to the view it gets as data, so a manager that outlives the view no
    // longer calls it.
    g_signal_connect_object(manager, "script-message-received::zelmoraFlashKeys",
                            G_CALLBACK(&NavigationGuard::onKeyedLink), view, GConnectFlags(0));
  }
}

// A window a page asks for (window.open comes to "create" without a policy decision).
bool NavigationGuard::takeNewWindow(WebKitWebView* view, WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!target || !*target) return true;
  rules::Verdict verdict = judge(view, action, target, true);
  // For Play, judge has by now queued the player page in this same view, so no window is needed.
  return verdict != rules::Verdict::Let && verdict != rules::Verdict::LetAndGrant;
}

gboolean NavigationGuard::onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
  return static_cast<NavigationGuard*>(data)->decide(view, decision, type);
}

// The state hangs on the view and is freed with it, so the guard needs no list of views to tidy.
NavigationGuard::ViewState& NavigationGuard::stateOf(WebKitWebView* view) {
  static const char kKey[] = "zelmora-flash-view";
  auto* state = static_cast<ViewState*>(g_object_get_data(G_OBJECT(view), kKey));
  if (!state) {
    state = new ViewState;
    g_object_set_data_full(G_OBJECT(view), kKey, state,
                           [](gpointer p) { delete static_cast<ViewState*>(p); });
  }
  return *state;
}

void NavigationGuard::onMouseTarget(WebKitWebView* view, WebKitHitTestResult* hit, guint,
                                    gpointer) {
  const char* link = webkit_hit_test_result_context_is_link(hit)
                         ? webkit_hit_test_result_get_link_uri(hit)
                         : nullptr;
  // Follows the pointer, so moving off a link empties it; keyed instead stays until the next link
  // navigation.
  stateOf(view).pointed = link ? comparable(link) : std::string();
}

void NavigationGuard::onKeyedLink(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                  gpointer view) {
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  stateOf(static_cast<WebKitWebView*>(view)).keyed = comparable(text.get());
}

rules::NavigationKind NavigationGuard::kindOf(WebKitNavigationType type) {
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

// Gives the resolved folders a local page or movie may count as its own; a path that is empty or
// not absolute gives none. If /home/u/games/a.swf is a link to /data/swf/a.swf, both /home/u/games
// and /data/swf are returned. For a plain file the two are the same folder, which is kept once.
std::vector<std::string> NavigationGuard::localTreeOf(const std::string& uri) {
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

bool NavigationGuard::insideTree(const std::string& shown, const std::string& target) {
  std::string swf = swfAddressOf(shown);
  const std::string& from = swf.empty() ? shown : swf;
  std::string scheme = schemeOf(target);
  if (scheme == "file") {
    if (schemeOf(from) != "file") return false;
    std::string path = pathOfFileUri(target);
    auto real = path.empty() || path[0] != '/' ? std::nullopt : resolved(path);
    if (!real) return false;
    for (const auto& folder : localTreeOf(from)) {
      // The resolved target is compared, so a link that lies in the folder but leads out of it
      // counts as outside.
      if (isInside(*real, folder) && !hiddenBelow(*real, folder)) return true;
    }
    return false;
  }
  if (scheme != "http" && scheme != "https") return false;
  std::string origin = originOf(from);
  // Two addresses without an origin would compare equal, so an empty one is turned down first.
  if (origin.empty() || origin != originOf(target)) return false;
  auto a = parseUri(from);
  auto b = parseUri(target);
  if (!a || !b) return false;
  std::string page = unescape(g_uri_get_path(a.get()));
  std::string there = unescape(g_uri_get_path(b.get()));
  std::string folder = page.substr(0, page.rfind('/') + 1);
  return !folder.empty() && startsWith(there, folder) && there.find("/../") == std::string::npos;
}

rules::Verdict NavigationGuard::judge(WebKitWebView* view, WebKitNavigationAction* action,
                                      const std::string& uri, bool newWindow) {
  std::string shown = viewUriOf(view);
  ViewState& state = stateOf(view);
  std::string wanted = comparable(uri);
  // Good for one navigation: expected is cleared on a match, so a page that later goes to the same
  // address by itself does not pass for the program. Another address leaves it waiting, and a new
  // window never matches.
  bool fromProgram = !newWindow && !s_.expected.empty() && s_.expected == wanted;
  if (fromProgram) s_.expected.clear();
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
  // Any link navigation uses up the keyed link, matched or not, so an old key press cannot vouch
  // for a later one.
  if (n.kind == rules::NavigationKind::Link) state.keyed.clear();
  n.from = placeOf(shown);
  n.to = placeOf(uri);
  n.toPlayer = !swf.empty();
  n.playerItself = n.toPlayer && swfAddressOf(shown) == swf && schemeOf(shown) == schemeOf(uri) &&
                   hostOf(shown) == hostOf(uri);
  n.insideTree = !n.toPlayer && insideTree(shown, uri);
  // Read before ShowPlayer below adds the movie, so the first showing in this view still counts as
  // new.
  n.openedBefore = n.toPlayer && state.opened.count(comparable(swf)) > 0;
  n.keptToFiles = s_.keptToFiles(shown);
  rules::Verdict verdict = rules::decideNavigation(n);
  if (verdict != rules::Verdict::Let || isSwfAddress(uri) || n.toPlayer) {
    g_debug("flash: %s %s (kind %d%s, gesture %d, button %u, pointed %d, keyed %d, in the tree %d)",
            rules::verdictName(verdict), uri.c_str(), static_cast<int>(n.kind),
            n.newWindow ? ", new window" : "", n.gesture, n.mouseButton, n.pointedLink, n.keyedLink,
            n.insideTree);
  }
  switch (verdict) {
    case rules::Verdict::Refuse:
    case rules::Verdict::Let: break;
    case rules::Verdict::LetAndGrant: grantFor_(uri); break;
    // playerPageFor runs now, not in the idle call: the grant and the expected address are set at
    // once, and when the queued load comes back through judge it is known as the program's own.
    case rules::Verdict::Play:
      // Not from inside the engine's decision: the view is still deciding about this one.
      g_idle_add_full(G_PRIORITY_DEFAULT, &PendingLoad::run,
                      new PendingLoad(view, playerPageFor(uri)), &PendingLoad::destroy);
      break;
    case rules::Verdict::ShowPlayer:
      // A movie opened through playerPageFor has its grant already, and granting again would drop
      // what is being read ahead. A player page reached another way, such as by going back to an
      // earlier movie, needs its grant made here.
      if (s_.grant.swf() != swf) grantFor_(swf);
      state.opened.insert(comparable(swf));
      break;
  }
  return verdict;
}

bool NavigationGuard::decide(WebKitWebView* view, WebKitPolicyDecision* decision,
                             WebKitPolicyDecisionType type) {
  // Response decisions are left to other handlers; the two types that remain are both navigation
  // decisions, which the cast below relies on.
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
    // False passes the decision on to the web view's own handler; a grant, if one was due, has
    // been made in judge.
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

}  // namespace zelmora::gtk::flash
