#pragma once
// The view's find bar: a small box at the view's top right, over the page (it moves nothing),
// that finds its text in the page as it is typed. Enter finds the next match, Shift+Enter the
// one before, Escape closes the bar and gives the focus back to the page. It counts
// "第 n 处，共 m 处": a new text is found from the page's top, so the first match is the first.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <vector>

#include "platform/gtk/glib-handles.h"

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
  // What the engine is asked, in order; each answer (found or not) belongs to the oldest.
  enum class Step { Search, Next, Previous };

  void search();
  void startSearch();
  void ask(Step step);
  void answered(bool found, guint count);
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
  GObjectPtr<GCancellable> cancellable_;
  unsigned searches_ = 0;  // only the newest text's search starts
  std::deque<Step> asked_;
  guint total_ = 0;  // matches of the text; 0: none found yet
  guint index_ = 0;  // 1-based, of the match shown
};

}  // namespace zelmora::gtk::web
