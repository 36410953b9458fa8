/*
 * Builds a search box laid over a web view and drives the view's find controller from it. Each
 * edit of the entry first runs a small script that clears the page's selection, and the engine's
 * search starts only once that has come back. The controller replies later through signals, so
 * each request is queued in asked_ and each reply takes the oldest entry to know what it answers.
 * From these replies total_ and index_ are kept and turned into the count label. A running number,
 * searches_, drops searches that a newer edit or a close has overtaken.
 */
#include "platform/gtk/web/find-bar.h"

#include <memory>
#include <string>
#include <utility>

namespace zelmora::gtk::web {
namespace {

constexpr guint kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// WebKit counts matches up to this many; beyond, it reports G_MAXUINT.
constexpr guint kMostMatches = 1000;
// Runs in a world of its own, out of the page's reach: with no selection, the engine finds from
// the page's top (with one, from there, and a new text would not start at its first match).
constexpr char kFromTheTop[] = "getSelection().removeAllRanges();";

constexpr char kStyle[] =
    "box.zelmora-find-bar { background: #f6f6f6; border: 1px solid #8c8c8c; border-radius: 3px;"
    " padding: 3px 4px; }"
    "box.zelmora-find-bar label { color: #505050; padding: 0 4px; }"
    "box.zelmora-find-bar button { padding: 0 6px; min-height: 0; min-width: 0; }";

// A provider added to a style context applies to that widget alone, not to its children, so the
// bar, the label and the button each need this call.
void styled(GtkWidget* widget, GtkCssProvider* css) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

FindBar::FindBar(GtkOverlay* overlay, WebKitWebView* view, std::function<int()> coveredRows)
    : view_(view),
      finder_(webkit_web_view_get_find_controller(view)),
      coveredRows_(std::move(coveredRows)),
      cancellable_(g_cancellable_new()) {
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);

  bar_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
  gtk_widget_set_name(bar_, "find-bar");
  gtk_style_context_add_class(gtk_widget_get_style_context(bar_), "zelmora-find-bar");
  styled(bar_, css);
  gtk_widget_set_halign(bar_, GTK_ALIGN_END);
  gtk_widget_set_valign(bar_, GTK_ALIGN_START);
  gtk_widget_set_margin_end(bar_, 12);

  entry_ = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry_), 16);
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), "查找");
  count_ = gtk_label_new("");
  gtk_label_set_width_chars(GTK_LABEL(count_), 14);
  styled(count_, css);
  close_ = gtk_button_new_with_label("×");
  GtkWidget* close = close_;
  gtk_widget_set_tooltip_text(close, "关闭");
  gtk_button_set_relief(GTK_BUTTON(close), GTK_RELIEF_NONE);
  // A click leaves the focus in the entry, so hide() still sees that the bar had it and hands it
  // to the page.
  gtk_widget_set_focus_on_click(close, FALSE);
  styled(close, css);
  // The style contexts hold their own references to the provider by now.
  g_object_unref(css);

  gtk_box_pack_start(GTK_BOX(bar_), entry_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), count_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(bar_), close, FALSE, FALSE, 0);
  // The children are made visible once here, so show() need only show the box; no-show-all then
  // keeps a gtk_widget_show_all() on an ancestor from opening the bar.
  gtk_widget_show_all(bar_);
  gtk_widget_set_no_show_all(bar_, TRUE);
  gtk_widget_hide(bar_);
  gtk_overlay_add_overlay(overlay, bar_);

  g_signal_connect(entry_, "changed", G_CALLBACK(&FindBar::onChanged), this);
  g_signal_connect(entry_, "key-press-event", G_CALLBACK(&FindBar::onKey), this);
  g_signal_connect_swapped(close, "clicked",
                           G_CALLBACK(+[](gpointer self) { static_cast<FindBar*>(self)->hide(); }),
                           this);
  finderHandlers_.push_back(
      g_signal_connect(finder_, "found-text", G_CALLBACK(&FindBar::onFound), this));
  finderHandlers_.push_back(
      g_signal_connect(finder_, "failed-to-find-text", G_CALLBACK(&FindBar::onNotFound), this));
}

// The finder, the entry and the close button must still exist here, as their handlers carry this
// pointer. Cancelling makes a script still under way end with G_IO_ERROR_CANCELLED, on which its
// callback returns without touching the bar.
FindBar::~FindBar() {
  g_cancellable_cancel(cancellable_.get());
  for (gulong id : finderHandlers_) g_signal_handler_disconnect(finder_, id);
  g_signal_handlers_disconnect_by_data(entry_, this);
  g_signal_handlers_disconnect_by_data(close_, this);
}

void FindBar::show() {
  // Asked anew at each opening, since the covered height may have changed: 30 covered rows give a
  // margin of 36, no callback gives 6.
  gtk_widget_set_margin_top(bar_, (coveredRows_ ? coveredRows_() : 0) + 6);
  gtk_widget_show(bar_);
  gtk_widget_grab_focus(entry_);
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
  search();
}

void FindBar::hide() {
  if (!gtk_widget_get_visible(bar_)) return;
  // Read before hiding, because hasFocus() is false for a hidden bar.
  const bool hadFocus = hasFocus();
  gtk_widget_hide(bar_);
  ++searches_;  // a search still to start never does
  asked_.clear();
  total_ = index_ = 0;
  webkit_find_controller_search_finish(finder_);
  if (hadFocus) gtk_widget_grab_focus(GTK_WIDGET(view_));
}

bool FindBar::hasFocus() const {
  return gtk_widget_get_visible(bar_) && gtk_widget_is_focus(entry_);
}

void FindBar::search() {
  // Taken even for empty text, so that clearing the entry also drops a search still waiting on its
  // script. Typing "a" and then "ab" quickly gives 1 and 2: the first callback finds 1 against 2
  // and starts nothing.
  const unsigned search = ++searches_;
  const gchar* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (!text || !*text) {
    webkit_find_controller_search_finish(finder_);
    total_ = index_ = 0;
    showCount("");
    return;
  }
  struct Pending {
    FindBar* bar;
    unsigned search;
  };
  webkit_web_view_evaluate_javascript(
      view_, kFromTheTop, -1, "zelmora-find", nullptr, cancellable_.get(),
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        // Owns the request from here on, so it is freed on every way out, the cancelled one
        // included.
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error))
          g_object_unref(value);
        const GErrorPtr failed(error);
        // Cancelled: the bar is gone. Any other failure (a page without script) finds all the
        // same, from wherever the engine starts.
        if (failed && g_error_matches(failed.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
        if (pending->search == pending->bar->searches_) pending->bar->startSearch();
      },
      new Pending{this, search});
}

// Reads the entry again rather than carrying the text through the script call.
void FindBar::startSearch() {
  const gchar* text = gtk_entry_get_text(GTK_ENTRY(entry_));
  if (!text || !*text) return;
  ask(Step::Search);
  webkit_find_controller_search(finder_, text, kFindOptions, kMostMatches);
}

void FindBar::ask(Step step) { asked_.push_back(step); }

// A search answers with the number of matches; a step to the next or the one before answers 1.
void FindBar::answered(bool found, guint count) {
  // A reply with no queued request is treated as that of a new search.
  Step step = Step::Search;
  if (!asked_.empty()) {
    step = asked_.front();
    asked_.pop_front();
  }
  if (!found) {
    total_ = index_ = 0;
    showCount("未找到");
    return;
  }
  if (step == Step::Search) {
    total_ = count;
    index_ = 1;
  } else if (total_ > 0 && total_ != G_MAXUINT) {
    // Both directions wrap round. With 5 matches, next from 5 gives 5 % 5 + 1 = 1, and previous
    // from 1 gives (1 + 5 - 2) % 5 + 1 = 5. Adding the total before taking 2 away keeps the
    // unsigned value from going below zero.
    index_ = step == Step::Next ? index_ % total_ + 1 : (index_ + total_ - 2) % total_ + 1;
  }
  std::string text;
  // With the total unknown a position would mean nothing, so just the limit is shown.
  if (total_ == G_MAXUINT || total_ > kMostMatches) {
    text = "超过 " + std::to_string(kMostMatches) + " 处";
  } else {
    text = "第 " + std::to_string(index_) + " 处，共 " + std::to_string(total_) + " 处";
  }
  showCount(text.c_str());
}

void FindBar::showCount(const char* text) { gtk_label_set_text(GTK_LABEL(count_), text); }

void FindBar::onChanged(GtkEditable*, gpointer self) { static_cast<FindBar*>(self)->search(); }

// TRUE stops the key here, even when there is nothing to step to; FALSE lets the entry handle it
// as ordinary typing.
gboolean FindBar::onKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<FindBar*>(data);
  switch (event->keyval) {
    case GDK_KEY_Escape: self->hide(); return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
      const gchar* text = gtk_entry_get_text(GTK_ENTRY(self->entry_));
      if (!text || !*text) return TRUE;
      // Nothing found yet (the search still under way, or none): nothing to step to.
      if (self->total_ == 0) return TRUE;
      if (event->state & GDK_SHIFT_MASK) {
        self->ask(Step::Previous);
        webkit_find_controller_search_previous(self->finder_);
      } else {
        // Queued before the controller is called, so the step is on record whenever its answer
        // comes.
        self->ask(Step::Next);
        webkit_find_controller_search_next(self->finder_);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

void FindBar::onFound(WebKitFindController*, guint count, gpointer self) {
  static_cast<FindBar*>(self)->answered(true, count);
}

void FindBar::onNotFound(WebKitFindController*, gpointer self) {
  static_cast<FindBar*>(self)->answered(false, 0);
}

}  // namespace zelmora::gtk::web
