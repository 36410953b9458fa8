#pragma once
// The user leaving a page always gets away, whatever its script does. A web process caught in
// a script that never returns takes no navigation, no reload and no stop: after each such
// action of the user the watch looks whether the process answers, and one that has not within
// a moment is ended and the action made again on a new process. The user's own action is the
// confirmation a browser's "page not responding" asks for.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>

#include <sigc++/connection.h>

namespace zelmora::gtk::web {

class LeaveWatch {
 public:
  explicit LeaveWatch(WebKitWebView* view);
  ~LeaveWatch();
  LeaveWatch(const LeaveWatch&) = delete;
  LeaveWatch& operator=(const LeaveWatch&) = delete;

  // Runs act, the user's action on the page, at once; should the page's process not answer
  // soon after, ends it and runs act again. A process the engine already knows to be stuck is
  // ended before act runs.
  void leave(std::function<void()> act);
  // As leave(), for an action that needs no new process once the stuck one is gone: stuck
  // runs instead of act then (stop: say what was stopped).
  void leave(std::function<void()> act, std::function<void()> stuck);
  // The page's process showed it is not stuck: a policy decision, a load event.
  void answered();
  // A page is up in the view's process (a load committed), or the process is gone. Before a
  // page is up there is nothing to be stuck in, and a process still starting (on a machine
  // under load, the first start of all) is not taken for a stuck one.
  void setPageUp(bool up) { pageUp_ = up; }

 private:
  struct Probe;
  void onProbeTimeout();

  WebKitWebView* view_;
  std::shared_ptr<Probe> probe_;
  sigc::connection timeout_;
  bool pageUp_ = false;
};

}  // namespace zelmora::gtk::web
