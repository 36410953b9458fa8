#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/web/leave-watch.h"

#include <glibmm/main.h>

#include <utility>

#include "platform/gtk/glib-handles.h"

namespace zelmora::gtk::web {
namespace {

// How long a process may take to show it is alive after the user's action. A process that
// answers nothing for this long is stuck for a person waiting at the screen; the new process
// and its page then still come within the two seconds a user gives a button.
constexpr unsigned kAnswerMs = 800;

}  // namespace

// What one watch waits for; a reply that comes after the watch ended finds it gone.
struct LeaveWatch::Probe {
  bool answered = false;
  std::function<void()> again;
};

LeaveWatch::LeaveWatch(WebKitWebView* view) : view_(view) {}

LeaveWatch::~LeaveWatch() { timeout_.disconnect(); }

void LeaveWatch::leave(std::function<void()> act) {
  std::function<void()> again = act;
  leave(std::move(act), std::move(again));
}

void LeaveWatch::leave(std::function<void()> act, std::function<void()> stuck) {
  timeout_.disconnect();
  probe_.reset();
  if (!pageUp_) {
    act();
    return;
  }
  if (!webkit_web_view_get_is_web_process_responsive(view_)) {
    g_debug("the page's process does not answer: ending it before the user's action");
    pageUp_ = false;
    webkit_web_view_terminate_web_process(view_);
    stuck();
    return;
  }
  probe_ = std::make_shared<Probe>();
  probe_->again = std::move(stuck);
  act();
  if (!probe_ || probe_->answered) return;
  // A script in a world of our own, which the page cannot see: its answer says the process's
  // main thread is free.
  auto* held = new std::weak_ptr<Probe>(probe_);
  webkit_web_view_evaluate_javascript(
      view_, "0", -1, "zelmora-probe", nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<Probe>> weak(static_cast<std::weak_ptr<Probe>*>(data));
        GError* raw = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw);
        GErrorPtr error(raw);
        if (value) g_object_unref(value);
        // The page went away or its process ended: the probe stays unanswered.
        if (error) g_debug("leave probe: %s", error->message);
        if (auto probe = weak->lock(); probe && value) probe->answered = true;
      },
      held);
  timeout_ = Glib::signal_timeout().connect(
      [this] {
        onProbeTimeout();
        return false;
      },
      kAnswerMs);
}

void LeaveWatch::answered() {
  if (!probe_) return;
  probe_->answered = true;
  timeout_.disconnect();
  probe_.reset();
}

void LeaveWatch::onProbeTimeout() {
  std::shared_ptr<Probe> probe = std::move(probe_);
  if (!probe || probe->answered) return;
  g_debug("the page's process has not answered the user for %u ms: ending it", kAnswerMs);
  pageUp_ = false;
  webkit_web_view_terminate_web_process(view_);
  probe->again();
}

}  // namespace zelmora::gtk::web
