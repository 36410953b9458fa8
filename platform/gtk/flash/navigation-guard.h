#pragma once
// The navigation decision of a view, as flash/navigation.h rules it: the facts of each
// navigation (its kind, the user's gesture, the link under the pointer or the one keyed, where
// it comes from and goes to, the grant) gathered from the engine, the verdict carried out. A
// page's own navigation never reaches what the user did not open.

#include <webkit2/webkit2.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "flash/navigation.h"
#include "platform/gtk/flash/session.h"

namespace zelmora::gtk::flash {

class NavigationGuard {
 public:
  // grantFor replaces the grant with the one for an address the user opened.
  NavigationGuard(Session& session, std::function<void(const std::string&)> grantFor);

  // Decides the view's navigations from now on; call before the view's own "decide-policy"
  // handler is connected: the guard decides navigations to the player pages itself.
  void watch(WebKitWebView* view);
  // A window a page asks for (window.open comes to "create" without a policy decision): true
  // when the guard took care of it.
  bool takeNewWindow(WebKitWebView* view, WebKitNavigationAction* action);

 private:
  // What the program knows of a view beyond its address.
  // What the program knows of a view beyond its address.
  struct ViewState {
    std::string pointed;           // the link under the pointer, comparable; empty: none
    std::string keyed;             // the link the user's Tab focused, Enter pressed on it
    std::set<std::string> opened;  // the movies the user opened in the view, comparable
  };

  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data);
  static ViewState& stateOf(WebKitWebView* view);
  // The address a link shows when the pointer reaches it is the one a click on it may open:
  // the page cannot swap it under the pointer at mousedown.
  static void onMouseTarget(WebKitWebView* view, WebKitHitTestResult* hit, guint, gpointer);
  // Enter on the link the user moved the focus to (keys.js, in the program's own script
  // world): its activation comes next, and counts as the user's once.
  static void onKeyedLink(WebKitUserContentManager*, WebKitJavascriptResult* message,
                          gpointer view);
  static ::zelmora::flash::NavigationKind kindOf(WebKitNavigationType type);
  // The folders whose tree a local address (a page, a listing, a movie or its player) stands
  // for, resolved: its own folder as named and as its links lead.
  static std::vector<std::string> localTreeOf(const std::string& uri);
  // The target lies in the tree of what the view shows: below its folder, or for http on its
  // server below its folder.
  static bool insideTree(const std::string& shown, const std::string& target);
  // The verdict on a navigation of view to uri; newWindow: one the page asks a window for.
  ::zelmora::flash::Verdict judge(WebKitWebView* view, WebKitNavigationAction* action,
                                  const std::string& uri, bool newWindow);
  bool decide(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);

  Session& s_;
  std::function<void(const std::string&)> grantFor_;
};

}  // namespace zelmora::gtk::flash
