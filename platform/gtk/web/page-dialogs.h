#pragma once
// What a page may put up over the program: its script dialogs (alert, confirm, prompt), print
// dialogs, and the question where a download goes. None of them is modal, so the program's
// menus and 退出 stay in reach; print and downloads need an action of the user; a page that
// keeps opening dialogs is offered to be blocked; a user leaving the page always gets away.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "webview/dialog-throttle.h"

namespace Gtk {
class CheckButton;
class Entry;
class MessageDialog;
}  // namespace Gtk

namespace zelmora::gtk::web {

class PageDialogs {
 public:
  // Watches view's dialog requests and the user's clicks and keys in it.
  explicit PageDialogs(WebKitWebView* view);
  ~PageDialogs();
  PageDialogs(const PageDialogs&) = delete;
  PageDialogs& operator=(const PageDialogs&) = delete;

  // A page committed: what the last page was granted or blocked no longer counts.
  void newPage();
  // The user goes somewhere else: an open dialog is answered as cancelled and the page's
  // further dialogs are refused. True when the page seems caught in a loop (a dialog was open
  // or asked for less than a second ago): only ending its web process then lets the
  // navigation through.
  bool leave();
  // A navigation the user made (a click, a key) or the program made for the user: the one
  // download it may turn into may ask where to go.
  void grantDownload() { downloadGranted_ = true; }
  // A download the page started: true when it may ask the user where it goes (a grant, or a
  // click or key of the user in the view just before); otherwise the page's console says why.
  bool mayDownload(const char* uri);

 private:
  static gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data);
  static gboolean onPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer data);
  static gboolean onUserInput(GtkWidget* widget, GdkEvent* event, gpointer data);

  void showScriptDialog(WebKitScriptDialog* dialog, bool offerBlock);
  void answerScriptDialog(int response);
  void closeScriptDialog();
  void startPrint(WebKitPrintOperation* operation);
  void closePrintDialog();
  // One user action opens at most one dialog: true (and used up) when the user clicked or
  // pressed a key in the view less than a second ago.
  bool takeUserAction(std::int64_t nowUs);
  // The page asked for a dialog at now (shown or not).
  void noteRequest(std::int64_t nowUs) { lastRequestUs_ = nowUs; }
  // A line on the page's console, in a world of our own that the page's scripts cannot reach.
  void noteOnConsole(const std::string& text);

  WebKitWebView* view_;
  std::vector<gulong> handlers_;
  webview::DialogThrottle throttle_;
  bool leaving_ = false;
  bool downloadGranted_ = false;
  bool printNoted_ = false;     // the console said once on this page why print was refused
  bool downloadNoted_ = false;  // the same for downloads
  std::int64_t lastInputUs_ = 0;
  std::int64_t lastRequestUs_ = 0;

  WebKitScriptDialog* scriptDialog_ = nullptr;  // the page's dialog we answer, held
  std::unique_ptr<Gtk::MessageDialog> box_;
  Gtk::Entry* promptEntry_ = nullptr;        // owned by box_
  Gtk::CheckButton* blockButton_ = nullptr;  // owned by box_

  GtkWidget* printDialog_ = nullptr;                // a GtkPrintUnixDialog, ours
  WebKitPrintOperation* printOperation_ = nullptr;  // held while printDialog_ is up
};

}  // namespace zelmora::gtk::web
