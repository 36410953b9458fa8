// Restarts a player page whose script has stopped reporting. Script messages reach onNote(), which
// sends beats to onBeat() and the rest to onPlayerNote(). The first alive beat hangs a Beat with a
// one-second timer on the view, later ones renew its time, and checkBeat() compares that time with
// the clock. The Beat belongs to the view's object data, so removing it there also ends the timer.
#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/start-watch.h"

#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/flash.h"
#include "platform/text.h"

namespace zelmora::gtk::flash {
namespace {

using platform::text::startsWith;

// The one watch, for the notes of the pages.
StartWatch* theWatch = nullptr;

constexpr gint64 kStallUs = 5 * G_USEC_PER_SEC;
constexpr const char* kBeatKey = "zelmora-flash-beat";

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

}  // namespace

// onNote() is static and its data is the view, so it finds the watch through theWatch, which the
// newest one takes over.
StartWatch::StartWatch(Session& session) : s_(session) { theWatch = this; }

StartWatch::~StartWatch() {
  if (theWatch == this) theWatch = nullptr;
}

void StartWatch::watch(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  if (webkit_user_content_manager_register_script_message_handler(manager, "zelmoraFlash")) {
    // Tied to the view: GObject drops the handler when the view goes, so data does not outlive it.
    g_signal_connect_object(manager, "script-message-received::zelmoraFlash",
                            G_CALLBACK(&StartWatch::onNote), view, GConnectFlags(0));
  }
}

void StartWatch::loadStarted(WebKitWebView* view) {
  if (Beat* beat = beatOf(view)) beat->last = g_get_monotonic_time();
}

void StartWatch::onNote(WebKitUserContentManager* manager, WebKitJavascriptResult* message,
                        gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (uri && isInternalUri(uri) && jsc_value_is_string(value)) {
    GCharPtr text(jsc_value_to_string(value));
    constexpr std::string_view kBeat = "beat:";
    if (startsWith(text.get(), kBeat)) {
      theWatch->onBeat(view, std::string_view(text.get()).substr(kBeat.size()));
      return;
    }
  }
  onPlayerNote(manager, message, data);
}

StartWatch::Beat* StartWatch::beatOf(WebKitWebView* view) {
  return static_cast<Beat*>(g_object_get_data(G_OBJECT(view), kBeatKey));
}

void StartWatch::stopBeat(WebKitWebView* view) {
  g_object_set_data(G_OBJECT(view), kBeatKey, nullptr);
}

void StartWatch::onBeat(WebKitWebView* view, std::string_view what) {
  // Any word but alive ends the watch, not just done.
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
    beat->source = g_timeout_add(1000, &StartWatch::checkBeat, beat);
  }
  beat->last = g_get_monotonic_time();
}

gboolean StartWatch::checkBeat(gpointer p) {
  auto* beat = static_cast<Beat*>(p);
  WebKitWebView* view = beat->view;
  const char* uri = webkit_web_view_get_uri(view);
  std::string swf = uri ? swfAddressOf(uri) : std::string();
  if (swf.empty()) {
    // Zeroed first, so that freeing the Beat does not remove the timer now running; the return
    // value ends it. After stopBeat() beat is gone.
    beat->source = 0;
    stopBeat(view);
    return G_SOURCE_REMOVE;
  }
  // With the last beat at 10.0 s, a check at 14.5 s waits on and one at 15.5 s acts.
  if (g_get_monotonic_time() - beat->last < kStallUs) return G_SOURCE_CONTINUE;
  g_debug(
      "flash: the player page stopped answering; its web process is ended and the page "
      "starts again");
  // Must come before stopBeat(), which frees beat.
  beat->watch->s_.stalled = swf;
  beat->source = 0;
  stopBeat(view);
  // A stuck page cannot answer a reload, so its process goes first.
  webkit_web_view_terminate_web_process(view);
  webkit_web_view_reload(view);
  return G_SOURCE_REMOVE;
}

}  // namespace zelmora::gtk::flash
