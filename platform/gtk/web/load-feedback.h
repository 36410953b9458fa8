#pragma once
// Signs of life while a page loads: a thin line at the view's top edge that grows with the
// engine's estimated progress, and the busy pointer over the view. Both go when the load ends,
// fails or is stopped. The line lies in the view's overlay, so no unit moves.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "platform/gtk/glib-handles.h"

namespace zelmora::gtk::web {

// Height of the progress line in pixels.
inline constexpr int kProgressLineHeight = 3;
// The line goes below what lies over the view's top rows (the toolbar overlaps the view by two
// rows in the shown layout), down to this many rows.
inline constexpr int kLargestCoveredRows = 40;

class LoadFeedback {
 public:
  // overlay holds view as its main child; the line is added to it. coveredRows tells, when the
  // line is drawn, how many of the view's top rows other widgets cover.
  LoadFeedback(GtkOverlay* overlay, WebKitWebView* view, std::function<int()> coveredRows);
  ~LoadFeedback();
  LoadFeedback(const LoadFeedback&) = delete;
  LoadFeedback& operator=(const LoadFeedback&) = delete;

 private:
  void update();
  void setBusyPointer(bool busy);
  void watchCursor();
  GdkCursor* busyCursor();  // made when first shown

  static void onProgress(WebKitWebView*, GParamSpec*, gpointer self);
  static gboolean onDraw(GtkWidget* line, cairo_t* cr, gpointer self);
  static void onRealize(GtkWidget*, gpointer self);
  static void onUnrealize(GtkWidget*, gpointer self);
  static void onCursorChanged(GdkWindow* window, GParamSpec*, gpointer self);
  static gboolean onBusyPending(gpointer self);

  WebKitWebView* view_;
  std::function<int()> coveredRows_;
  GtkWidget* line_;  // owned by the overlay
  std::vector<gulong> viewHandlers_;
  GdkWindow* cursorWindow_ = nullptr;  // the view's window, watched while realized
  gulong cursorHandler_ = 0;
  GObjectPtr<GdkCursor> busyCursor_;
  GObjectPtr<GdkCursor> pageCursor_;  // what the page last asked for, put back afterwards
  guint pendingBusy_ = 0;             // the idle that puts the busy pointer up after realize
  bool busy_ = false;
  bool settingCursor_ = false;
  double progress_ = 0.0;
};

}  // namespace zelmora::gtk::web
