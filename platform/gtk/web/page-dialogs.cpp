#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/web/page-dialogs.h"

#include <glibmm/main.h>
#include <gtk/gtkunixprint.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/messagedialog.h>

#include "platform/gtk/glib-handles.h"
#include "platform/gtk/web/web-support.h"

namespace zelmora::gtk::web {
namespace {

// How long after a click or key of the user a page may still open a print dialog or ask for a
// download, as browsers let a page act on the user's behalf only just after an action.
constexpr std::int64_t kUserActionUs = 1'000'000;
// A page's message is shown up to this many characters.
constexpr glong kLongestMessage = 2000;

GtkWindow* windowOf(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

std::string clipped(const char* text) {
  if (!text) return {};
  if (!g_utf8_validate(text, -1, nullptr)) return "?";
  if (g_utf8_strlen(text, -1) <= kLongestMessage) return text;
  GCharPtr head(g_utf8_substring(text, 0, kLongestMessage));
  return std::string(head.get()) + "…";
}

// A dialog let go of inside one of its own signals goes once the signal is over.
template <typename T>
void deleteLater(std::unique_ptr<T> owned) {
  if (!owned) return;
  owned->hide();
  Glib::signal_idle().connect_once([raw = owned.release()] { delete raw; });
}

}  // namespace

PageDialogs::PageDialogs(WebKitWebView* view) : view_(view) {
  handlers_.push_back(
      g_signal_connect(view, "script-dialog", G_CALLBACK(&PageDialogs::onScriptDialog), this));
  handlers_.push_back(g_signal_connect(view, "print", G_CALLBACK(&PageDialogs::onPrint), this));
  handlers_.push_back(
      g_signal_connect(view, "button-press-event", G_CALLBACK(&PageDialogs::onUserInput), this));
  handlers_.push_back(
      g_signal_connect(view, "key-press-event", G_CALLBACK(&PageDialogs::onUserInput), this));
}

PageDialogs::~PageDialogs() {
  for (gulong id : handlers_) g_signal_handler_disconnect(view_, id);
  closeScriptDialog();
  closePrintDialog();
}

void PageDialogs::newPage() {
  leaving_ = false;
  downloadGranted_ = false;
  printNoted_ = downloadNoted_ = false;
  throttle_.newPage();
}

bool PageDialogs::leave() {
  std::int64_t now = g_get_monotonic_time();
  // Only the page's own dialog requests count: the engine's "not responsive" also holds for a
  // process it is ending itself (a refused redirect), and a new process then lost the load.
  bool caught = throttle_.busy(now) ||
                (lastRequestUs_ && now - lastRequestUs_ < webview::DialogThrottle::kBurstUs);
  leaving_ = true;
  throttle_.refuseAll();
  closeScriptDialog();
  return caught;
}

bool PageDialogs::takeUserAction(std::int64_t nowUs) {
  bool recent = lastInputUs_ && nowUs - lastInputUs_ < kUserActionUs;
  lastInputUs_ = 0;
  return recent;
}

bool PageDialogs::mayDownload(const char* uri) {
  std::int64_t now = g_get_monotonic_time();
  noteRequest(now);
  if (std::exchange(downloadGranted_, false) || takeUserAction(now)) return true;
  g_debug("refused a download no action of the user started: %s", uri ? uri : "");
  if (!std::exchange(downloadNoted_, true))
    noteOnConsole(
        std::string("Zelmora: a download that no click of the user started was refused: ") +
        (uri ? uri : ""));
  return false;
}

void PageDialogs::noteOnConsole(const std::string& text) {
  std::string script = "console.warn(" + jsStringLiteral(text) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, "zelmora-notes", nullptr, nullptr,
                                      nullptr, nullptr);
}

gboolean PageDialogs::onUserInput(GtkWidget*, GdkEvent* event, gpointer data) {
  // Only what a person sends counts; events a program puts into the queue say so.
  if (!event->any.send_event)
    static_cast<PageDialogs*>(data)->lastInputUs_ = g_get_monotonic_time();
  return FALSE;
}

// ---- alert, confirm, prompt

gboolean PageDialogs::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* self = static_cast<PageDialogs*>(data);
  std::int64_t now = g_get_monotonic_time();
  self->noteRequest(now);
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    // The user is already on the way out; otherwise the engine asks in the page itself.
    if (!self->leaving_) return FALSE;
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }
  if (self->scriptDialog_) return TRUE;  // one at a time; the engine sends no second one
  switch (self->throttle_.open(now)) {
    case webview::DialogThrottle::Answer::Refuse:
      // Returns at once: alert with nothing, confirm with false, prompt with null.
      if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      return TRUE;
    case webview::DialogThrottle::Answer::Show: self->showScriptDialog(dialog, false); return TRUE;
    case webview::DialogThrottle::Answer::ShowWithBlock:
      self->showScriptDialog(dialog, true);
      return TRUE;
  }
  return TRUE;
}

void PageDialogs::showScriptDialog(WebKitScriptDialog* dialog, bool offerBlock) {
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  scriptDialog_ = webkit_script_dialog_ref(dialog);
  box_ = std::make_unique<Gtk::MessageDialog>(
      clipped(webkit_script_dialog_get_message(dialog)), false,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? Gtk::MESSAGE_INFO : Gtk::MESSAGE_QUESTION,
      Gtk::BUTTONS_NONE, false);
  if (GtkWindow* parent = windowOf(view_))
    gtk_window_set_transient_for(GTK_WINDOW(box_->gobj()), parent);
  box_->set_title("网页消息");
  box_->set_default_size(360, -1);  // room for its title and the block box's caption
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT) box_->add_button("取消", Gtk::RESPONSE_CANCEL);
  box_->add_button("确定", Gtk::RESPONSE_OK);
  box_->set_default_response(Gtk::RESPONSE_OK);
  Gtk::Box* area = box_->get_message_area();
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    promptEntry_ = Gtk::make_managed<Gtk::Entry>();
    promptEntry_->set_text(clipped(webkit_script_dialog_prompt_get_default_text(dialog)));
    promptEntry_->set_activates_default(true);
    area->pack_start(*promptEntry_, Gtk::PACK_SHRINK);
    promptEntry_->show();
  }
  if (offerBlock) {
    blockButton_ = Gtk::make_managed<Gtk::CheckButton>("阻止此网页创建更多对话框");
    area->pack_start(*blockButton_, Gtk::PACK_SHRINK);
    blockButton_->show();
  }
  box_->signal_response().connect([this](int response) { answerScriptDialog(response); });
  box_->show();
  // Space ticks the box, Enter still answers the dialog.
  if (blockButton_ && !promptEntry_) blockButton_->grab_focus();
}

void PageDialogs::answerScriptDialog(int response) {
  if (!scriptDialog_) return;
  bool ok = response == Gtk::RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(scriptDialog_)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(scriptDialog_, ok);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      if (ok && promptEntry_)
        webkit_script_dialog_prompt_set_text(scriptDialog_, promptEntry_->get_text().c_str());
      break;
    default: break;
  }
  bool block = blockButton_ && blockButton_->get_active();
  throttle_.closed(g_get_monotonic_time(), block);
  WebKitScriptDialog* dialog = std::exchange(scriptDialog_, nullptr);
  promptEntry_ = nullptr;
  blockButton_ = nullptr;
  deleteLater(std::move(box_));
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
}

void PageDialogs::closeScriptDialog() {
  if (scriptDialog_) answerScriptDialog(Gtk::RESPONSE_CANCEL);
}

// ---- print

gboolean PageDialogs::onPrint(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* self = static_cast<PageDialogs*>(data);
  std::int64_t now = g_get_monotonic_time();
  self->noteRequest(now);
  if (self->printDialog_ || self->leaving_ || !self->takeUserAction(now)) {
    if (!std::exchange(self->printNoted_, true))
      self->noteOnConsole(
          "Zelmora: a print dialog that no click of the user asked for was refused.");
    return TRUE;
  }
  self->startPrint(operation);
  return TRUE;
}

void PageDialogs::startPrint(WebKitPrintOperation* operation) {
  // Not the engine's own dialog: that one holds the whole program until it closes.
  printOperation_ = WEBKIT_PRINT_OPERATION(g_object_ref(operation));
  printDialog_ = gtk_print_unix_dialog_new("打印", windowOf(view_));
  gtk_window_set_modal(GTK_WINDOW(printDialog_), FALSE);
  gtk_print_unix_dialog_set_embed_page_setup(GTK_PRINT_UNIX_DIALOG(printDialog_), TRUE);
  if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation))
    gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(printDialog_), settings);
  g_signal_connect(
      printDialog_, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
        auto* self = static_cast<PageDialogs*>(data);
        if (response == GTK_RESPONSE_OK && self->printOperation_) {
          auto* unix = GTK_PRINT_UNIX_DIALOG(dialog);
          GObjectPtr<GtkPrintSettings> settings(gtk_print_unix_dialog_get_settings(unix));
          webkit_print_operation_set_print_settings(self->printOperation_, settings.get());
          webkit_print_operation_set_page_setup(self->printOperation_,
                                                gtk_print_unix_dialog_get_page_setup(unix));
          webkit_print_operation_print(self->printOperation_);
        }
        self->closePrintDialog();
      }),
      this);
  gtk_widget_show(printDialog_);
}

void PageDialogs::closePrintDialog() {
  if (GtkWidget* dialog = std::exchange(printDialog_, nullptr)) {
    gtk_widget_hide(dialog);
    Glib::signal_idle().connect_once([dialog] { gtk_widget_destroy(dialog); });
  }
  if (printOperation_) g_object_unref(std::exchange(printOperation_, nullptr));
}

}  // namespace zelmora::gtk::web
