#include "platform/gtk/services.h"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/seat.h>

#include <cstring>

#include "platform/gtk/message-dialog.h"
#include "platform/gtk/units.h"

// Last: X11's headers define macros (None, Status …) that clash with names above.
#include <gdk/gdkx.h>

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

bool displayIsX11() {
  GdkDisplay* display = gdk_display_get_default();
  return display && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkX11Display") == 0;
}

bool desktopKeepsAbove() {
  if (!displayIsX11()) return false;
  return gdk_x11_screen_supports_net_wm_hint(gdk_screen_get_default(),
                                             gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE"));
}

bool displayForbidsPlacing() {
  GdkDisplay* display = gdk_display_get_default();
  return display && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkWaylandDisplay") == 0;
}

int GtkScreen::width() const { return monitorGeometry().width; }

int GtkScreen::height() const { return monitorGeometry().height; }

GtkScreen::GtkScreen() { gdk_event_handler_set(&GtkScreen::onEvent, this, nullptr); }

GtkScreen::~GtkScreen() {
  gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr,
                        nullptr);
}

void GtkScreen::onEvent(GdkEvent* event, gpointer self) {
  auto* screen = static_cast<GtkScreen*>(self);
  screen->watch(event);
  gtk_main_do_event(event);
  // After the event's own handlers, so what they changed is what the callers see.
  if (!screen->afterEvent_.empty()) {
    std::vector<std::function<void()>> due;
    due.swap(screen->afterEvent_);
    for (auto& fn : due) fn();
  }
}

void GtkScreen::callAfterNextEvent(std::function<void()> fn) {
  afterEvent_.push_back(std::move(fn));
}

// The tick routine reads the pointer some sixty times a second; asking the X server each time
// costs more than all the rest of the idle viewer. While the pointer moves over windows of ours
// that report its motion, their events already say where it is. Over a window that does not
// report motion (a button), or once it has left, the position is asked for again.
void GtkScreen::watch(const GdkEvent* event) {
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
      last_ = {static_cast<int>(event->motion.x_root), static_cast<int>(event->motion.y_root)};
      known_ = true;
      break;
    case GDK_ENTER_NOTIFY:
      last_ = {static_cast<int>(event->crossing.x_root), static_cast<int>(event->crossing.y_root)};
      known_ = event->crossing.window &&
               (gdk_window_get_events(event->crossing.window) & GDK_POINTER_MOTION_MASK) != 0;
      break;
    case GDK_LEAVE_NOTIFY:
    case GDK_GRAB_BROKEN: known_ = false; break;
    default: break;
  }
}

platform::Point GtkScreen::pointer() const {
  if (known_) return last_;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (!pointer) return {};
  int x = 0;
  int y = 0;
  // A Wayland client learns where the pointer is only while it is over one of its surfaces;
  // before that GDK answers (0, 0), inside the toolbar's band. Nowhere known counts as below
  // the screen, outside every band and corner.
  if (!displayIsX11() && !gdk_device_get_window_at_position(pointer, nullptr, nullptr)) {
    const platform::Rect screen = monitorGeometry();
    return {screen.left + screen.width / 2, screen.top + screen.height};
  }
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return {x, y};
}

void GtkMessageBox::show(const std::string& text, const std::string& title, Icon icon) {
  Gtk::Window* parent = parent_ ? parent_() : nullptr;
  runMessageDialog(parent ? parent->gobj() : nullptr, text, title, icon == Icon::Error);
}

}  // namespace zelmora::gtk
