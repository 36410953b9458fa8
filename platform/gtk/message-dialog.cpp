#include "platform/gtk/message-dialog.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>

namespace zelmora::gtk {

void runMessageDialog(GtkWindow* parent, const std::string& text, const std::string& title,
                      bool error) {
  // Plain text, as a Windows message box shows it: GTK makes a primary text bold unless it is
  // given as markup, so it goes as escaped markup.
  Gtk::MessageDialog box(Glib::Markup::escape_text(text), true,
                         error ? Gtk::MESSAGE_ERROR : Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true);
  // The viewer's own texts are Chinese in every locale; GTK's stock "_OK" follows the locale.
  box.add_button("确定", Gtk::RESPONSE_OK);
  box.set_default_response(Gtk::RESPONSE_OK);
  if (parent && gtk_widget_get_visible(GTK_WIDGET(parent)))
    gtk_window_set_transient_for(GTK_WINDOW(box.gobj()), parent);
  if (!title.empty()) box.set_title(title);
  if (error) {
    // GTK 3 no longer draws a message type's icon by itself.
    auto* image = Gtk::make_managed<Gtk::Image>("dialog-error", Gtk::ICON_SIZE_DIALOG);
    image->show();
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    box.set_image(*image);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  box.get_style_context()->add_class("zelmora-message");
  // Not modal, unlike Gtk::Dialog::run(): a grab would keep the corner button and the close
  // request, and with them the menu and 退出, from the program while the box waits.
  box.set_modal(false);
  auto loop = Glib::MainLoop::create();
  sigc::connection answered = box.signal_response().connect([&loop](int) { loop->quit(); });
  box.show();
  loop->run();
  answered.disconnect();
  box.hide();
}

}  // namespace zelmora::gtk
