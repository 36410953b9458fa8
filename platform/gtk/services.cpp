#include "platform/gtk/services.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/seat.h>
#include <glibmm/markup.h>
#include <gtkmm/messagedialog.h>

#include <cstring>

#include "platform/gtk/units.h"

namespace zelmora::gtk {

platform::Rect monitorGeometry() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (!monitor) return {};
  GdkRectangle r{};
  gdk_monitor_get_geometry(monitor, &r);
  return {r.x, r.y, r.width, r.height};
}

bool displayForbidsPlacing() {
  GdkDisplay* display = gdk_display_get_default();
  return display && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkWaylandDisplay") == 0;
}

int GtkScreen::width() const { return monitorGeometry().width; }

int GtkScreen::height() const { return monitorGeometry().height; }

platform::Point GtkScreen::pointer() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (!pointer) return {};
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return {x, y};
}

void GtkMessageBox::show(const std::string& text, const std::string& title, Icon icon) {
  // Plain text, as a Windows message box shows it: GTK makes a primary text bold unless it is
  // given as markup, so it goes as escaped markup.
  Gtk::MessageDialog box(Glib::Markup::escape_text(text), true,
                         icon == Icon::Error ? Gtk::MESSAGE_ERROR : Gtk::MESSAGE_OTHER,
                         Gtk::BUTTONS_OK, true);
  if (Gtk::Window* parent = parent_ ? parent_() : nullptr; parent && parent->get_visible()) {
    box.set_transient_for(*parent);
  }
  if (!title.empty()) box.set_title(title);
  box.get_style_context()->add_class("zelmora-message");
  box.run();
  box.hide();
}

}  // namespace zelmora::gtk
