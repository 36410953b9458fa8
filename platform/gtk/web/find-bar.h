#pragma once
// The view's find bar: a small box at the view's top right, over the page (it moves nothing),
// that finds its text in the page as it is typed. Enter finds the next match, Shift+Enter the
// one before, Escape closes the bar and gives the focus back to the page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

namespace zelmora::gtk::web {

class FindBar {
 public:
  // coveredRows: how many of the view's top rows other widgets cover (the bar goes below).
  FindBar(GtkOverlay* overlay, WebKitWebView* view, std::function<int()> coveredRows);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  // Shows the bar with the focus in its text, selected, and finds it again.
  void show();
  void hide();
  bool hasFocus() const;

 private:
  void search();
  void showCount(const char* text);

  static void onChanged(GtkEditable*, gpointer self);
  static gboolean onKey(GtkWidget*, GdkEventKey* event, gpointer self);
  static void onFound(WebKitFindController*, guint count, gpointer self);
  static void onNotFound(WebKitFindController*, gpointer self);

  WebKitWebView* view_;
  WebKitFindController* finder_;  // the view's own
  std::function<int()> coveredRows_;
  GtkWidget* bar_;  // owned by the overlay
  GtkWidget* entry_;
  GtkWidget* count_;
  GtkWidget* close_;
  std::vector<gulong> finderHandlers_;
};

}  // namespace zelmora::gtk::web
