#include "platform/gtk/flash/view-paint.h"

#include <gtk/gtk.h>

#include "platform/gtk/flash/addresses.h"

namespace zelmora::gtk::flash {
namespace {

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

}  // namespace

void paintBlackUnderPlayerPages(WebKitWebView* view) {
  g_signal_connect(view, "notify::uri", G_CALLBACK(onUriChanged), nullptr);
  g_signal_connect(view, "draw", G_CALLBACK(onDrawUnder), nullptr);
}

}  // namespace zelmora::gtk::flash
