#pragma once
// A start can stand still inside Ruffle's WebAssembly on the page's own thread, where no timer
// of the page runs any more. The player page says "alive" every second until its movie shows
// (or its error does); when that stops for a while, the view's web process is ended and the
// page loaded again, told that its start before stood still. The page's other notes go to the
// debug log.

#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/gtk/flash/session.h"

namespace zelmora::gtk::flash {

class StartWatch {
 public:
  explicit StartWatch(Session& session);
  ~StartWatch();
  StartWatch(const StartWatch&) = delete;
  StartWatch& operator=(const StartWatch&) = delete;

  // Listens to the notes of the view's player pages.
  void watch(WebKitWebView* view);
  // A page on its way counts as alive until its script runs.
  void loadStarted(WebKitWebView* view);

 private:
  struct Beat {
    StartWatch* watch;
    WebKitWebView* view;
    gint64 last = 0;
    guint source = 0;
  };

  // The player page's notes: its beats, or lines for the debug log.
  static void onNote(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                     gpointer data);
  static Beat* beatOf(WebKitWebView* view);
  static void stopBeat(WebKitWebView* view);
  // From the player page's script: "alive" while its start goes on, "done" once it has shown.
  void onBeat(WebKitWebView* view, std::string_view what);
  static gboolean checkBeat(gpointer p);

  Session& s_;
};

}  // namespace zelmora::gtk::flash
