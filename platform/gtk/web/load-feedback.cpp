#include "platform/gtk/web/load-feedback.h"

#include <algorithm>
#include <utility>

namespace zelmora::gtk::web {

LoadFeedback::LoadFeedback(GtkOverlay* overlay, WebKitWebView* view,
                           std::function<int()> coveredRows)
    : view_(view), coveredRows_(std::move(coveredRows)) {
  line_ = gtk_drawing_area_new();
  gtk_widget_set_name(line_, "load-progress");
  // Transparent but for the line, which is drawn below whatever covers the view's top.
  gtk_widget_set_size_request(line_, -1, kProgressLineHeight + kLargestCoveredRows);
  gtk_widget_set_valign(line_, GTK_ALIGN_START);
  gtk_widget_set_halign(line_, GTK_ALIGN_FILL);
  gtk_widget_set_no_show_all(line_, TRUE);
  gtk_overlay_add_overlay(overlay, line_);
  // Presses on the line's rows still reach the page.
  gtk_overlay_set_overlay_pass_through(overlay, line_, TRUE);
  g_signal_connect(line_, "draw", G_CALLBACK(&LoadFeedback::onDraw), this);

  viewHandlers_.push_back(g_signal_connect(view, "notify::estimated-load-progress",
                                           G_CALLBACK(&LoadFeedback::onProgress), this));
  viewHandlers_.push_back(
      g_signal_connect(view, "notify::is-loading", G_CALLBACK(&LoadFeedback::onProgress), this));
  viewHandlers_.push_back(
      g_signal_connect_after(view, "realize", G_CALLBACK(&LoadFeedback::onRealize), this));
  viewHandlers_.push_back(
      g_signal_connect(view, "unrealize", G_CALLBACK(&LoadFeedback::onUnrealize), this));
  if (gtk_widget_get_realized(GTK_WIDGET(view))) watchCursor();
  update();
}

LoadFeedback::~LoadFeedback() {
  if (pendingBusy_) g_source_remove(pendingBusy_);
  for (gulong id : viewHandlers_) g_signal_handler_disconnect(view_, id);
  if (cursorWindow_ && cursorHandler_) g_signal_handler_disconnect(cursorWindow_, cursorHandler_);
  g_signal_handlers_disconnect_by_data(line_, this);
}

void LoadFeedback::update() {
  const bool loading = webkit_web_view_is_loading(view_);
  progress_ = std::clamp(webkit_web_view_get_estimated_load_progress(view_), 0.0, 1.0);
  gtk_widget_set_visible(line_, loading);
  if (loading) gtk_widget_queue_draw(line_);
  setBusyPointer(loading);
}

void LoadFeedback::watchCursor() {
  cursorWindow_ = gtk_widget_get_window(GTK_WIDGET(view_));
  if (!cursorWindow_) return;
  cursorHandler_ = g_signal_connect(cursorWindow_, "notify::cursor",
                                    G_CALLBACK(&LoadFeedback::onCursorChanged), this);
  // The start page's load begins before the window is shown, so the view is realized busy.
  // The pointer follows from the main loop: the cursor theme is read then, and the engine's
  // first messages, waiting meanwhile, go first.
  if (busy_ && !pendingBusy_) pendingBusy_ = g_idle_add(&LoadFeedback::onBusyPending, this);
}

gboolean LoadFeedback::onBusyPending(gpointer data) {
  auto* self = static_cast<LoadFeedback*>(data);
  self->pendingBusy_ = 0;
  if (self->busy_ && self->cursorWindow_) {
    self->busy_ = false;
    self->setBusyPointer(true);
  }
  return G_SOURCE_REMOVE;
}

GdkCursor* LoadFeedback::busyCursor() {
  if (!busyCursor_) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(view_));
    busyCursor_.reset(gdk_cursor_new_from_name(display, "progress"));
    if (!busyCursor_) busyCursor_.reset(gdk_cursor_new_for_display(display, GDK_WATCH));
  }
  return busyCursor_.get();
}

void LoadFeedback::setBusyPointer(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (!cursorWindow_) return;
  settingCursor_ = true;
  if (busy) {
    GdkCursor* page = gdk_window_get_cursor(cursorWindow_);
    pageCursor_.reset(page ? GDK_CURSOR(g_object_ref(page)) : nullptr);
    gdk_window_set_cursor(cursorWindow_, busyCursor());
  } else {
    gdk_window_set_cursor(cursorWindow_, pageCursor_.get());
  }
  settingCursor_ = false;
}

void LoadFeedback::onProgress(WebKitWebView*, GParamSpec*, gpointer self) {
  static_cast<LoadFeedback*>(self)->update();
}

void LoadFeedback::onRealize(GtkWidget*, gpointer self) {
  static_cast<LoadFeedback*>(self)->watchCursor();
}

void LoadFeedback::onUnrealize(GtkWidget*, gpointer data) {
  auto* self = static_cast<LoadFeedback*>(data);
  if (self->pendingBusy_) g_source_remove(std::exchange(self->pendingBusy_, 0));
  if (self->cursorWindow_ && self->cursorHandler_)
    g_signal_handler_disconnect(self->cursorWindow_, self->cursorHandler_);
  self->cursorWindow_ = nullptr;
  self->cursorHandler_ = 0;
}

// The page sets its own pointers (a hand over links) as the pointer moves; while loading, the
// busy one stays and the page's latest is kept for afterwards.
void LoadFeedback::onCursorChanged(GdkWindow* window, GParamSpec*, gpointer data) {
  auto* self = static_cast<LoadFeedback*>(data);
  if (self->settingCursor_ || !self->busy_) return;
  GdkCursor* page = gdk_window_get_cursor(window);
  if (page == self->busyCursor_.get()) return;
  self->pageCursor_.reset(page ? GDK_CURSOR(g_object_ref(page)) : nullptr);
  self->settingCursor_ = true;
  gdk_window_set_cursor(window, self->busyCursor());
  self->settingCursor_ = false;
}

gboolean LoadFeedback::onDraw(GtkWidget* line, cairo_t* cr, gpointer data) {
  auto* self = static_cast<LoadFeedback*>(data);
  const int width = gtk_widget_get_allocated_width(line);
  const int height = gtk_widget_get_allocated_height(line);
  const int top = std::clamp(self->coveredRows_ ? self->coveredRows_() : 0, 0,
                             std::max(0, height - kProgressLineHeight));
  // The engine starts its estimate at a tenth; a sliver shows even before that.
  const double shown = std::max(self->progress_, 0.02);
  cairo_set_source_rgb(cr, 0x1a / 255.0, 0x73 / 255.0, 0xe8 / 255.0);
  cairo_rectangle(cr, 0, top, width * shown, kProgressLineHeight);
  cairo_fill(cr);
  return TRUE;
}

}  // namespace zelmora::gtk::web
