// Popup menus. Every item that can be chosen is a check item, so check marks line up in one
// gutter as on Windows; the mark shows only when set, and GTK's own toggling on activation is
// undone, because only the program decides what a mark says.

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/stylecontext.h>

#include "platform/gtk/units.h"

namespace zelmora::gtk {
namespace {

class MenuItemUnit : public platform::MenuItem {
 public:
  MenuItemUnit(std::string caption, bool checked, Gtk::CheckMenuItem* check)
      : caption_(std::move(caption)), checked_(checked), check_(check) {}

  std::string caption() const override { return caption_; }
  bool checked() const override { return checked_; }
  void setChecked(bool checked) override {
    checked_ = checked;
    showMark();
  }

  void connect() {
    if (check_) activate_ = check_->signal_activate().connect([this] { activated(); });
  }
  void disconnect() { activate_.disconnect(); }

 private:
  // After GTK's own toggle: put the mark back, then let the handler decide.
  void activated() {
    showMark();
    clicked.raise();
  }

  // GTK changes a check item's state by activating it, so our handler is held meanwhile.
  void showMark() {
    if (!check_ || check_->get_active() == checked_) return;
    activate_.block();
    check_->set_active(checked_);
    activate_.unblock();
  }

 private:
  std::string caption_;
  bool checked_;
  Gtk::CheckMenuItem* check_;  // null for an item that opens a submenu
  sigc::connection activate_;
};

class MenuUnit : public platform::Menu {
 public:
  MenuUnit(platform::Window& owner, const platform::MenuDesign& design)
      : menu_(std::make_unique<Gtk::Menu>()) {
    menu_->get_style_context()->add_class("zelmora-menu");
    if (Gtk::Window* window = gtkWindowOf(owner)) menu_->attach_to_widget(*window);
    fill(*menu_, design.children);
  }

  ~MenuUnit() override {
    retry_.disconnect();
    for (auto& item : items_) item->disconnect();
    if (menu_->get_visible()) menu_->popdown();
    retire(std::move(menu_));
  }

  platform::MenuItem* item(std::string_view caption) override {
    for (auto& item : items_) {
      if (item->caption() == caption) return item.get();
    }
    return nullptr;
  }

  void popupAtPointer() override {
    retry_.disconnect();
    if (popupNow() || menu_->get_visible()) return;
    // GTK gives up when it cannot grab the pointer and keyboard, as while a window manager still
    // holds the keyboard for the Alt+F4 that sent the close request: try again a moment later.
    int attempts = 40;
    retry_ = Glib::signal_timeout().connect(
        [this, attempts]() mutable { return !popupNow() && --attempts > 0; }, 50);
  }

 private:
  // Answers whether the menu is up.
  bool popupNow() {
    // GTK anchors the menu and its grab on the current event; a close request or a tray
    // callback has none that holds a pointer, so then we make one at the pointer's place.
    GdkEvent* current = gtk_get_current_event();
    bool pointerEvent = false;
    if (current) {
      switch (current->type) {
        case GDK_BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_MOTION_NOTIFY:
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
        case GDK_ENTER_NOTIFY:
        case GDK_LEAVE_NOTIFY:
          pointerEvent =
              gdk_event_get_device(current) != nullptr && gdk_event_get_window(current) != nullptr;
          break;
        default: break;
      }
    }
    if (pointerEvent) {
      menu_->popup_at_pointer(current);
    } else {
      GdkDisplay* display = gdk_display_get_default();
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
      GdkScreen* screen = nullptr;
      int x = 0;
      int y = 0;
      gdk_device_get_position(pointer, &screen, &x, &y);
      GdkEvent* made = gdk_event_new(GDK_BUTTON_PRESS);
      made->button.window = GDK_WINDOW(g_object_ref(
          gdk_screen_get_root_window(screen ? screen : gdk_display_get_default_screen(display))));
      made->button.send_event = TRUE;
      made->button.time = GDK_CURRENT_TIME;
      made->button.x = made->button.x_root = x;
      made->button.y = made->button.y_root = y;
      made->button.button = 1;
      gdk_event_set_device(made, pointer);
      menu_->popup_at_pointer(made);
      gdk_event_free(made);
    }
    if (current) gdk_event_free(current);
    return menu_->get_visible();
  }

  void fill(Gtk::Menu& menu, const std::vector<platform::MenuDesign>& children) {
    for (const auto& child : children) {
      if (child.caption == "-") {
        auto* separator = Gtk::make_managed<Gtk::SeparatorMenuItem>();
        menu.append(*separator);
        separator->show();
        continue;
      }
      if (!child.children.empty()) {
        auto* opener = Gtk::make_managed<Gtk::MenuItem>(child.caption);
        auto* submenu = Gtk::make_managed<Gtk::Menu>();
        submenu->get_style_context()->add_class("zelmora-menu");
        fill(*submenu, child.children);
        opener->set_submenu(*submenu);
        menu.append(*opener);
        opener->show();
        items_.push_back(std::make_unique<MenuItemUnit>(child.caption, child.checked, nullptr));
        continue;
      }
      auto* check = Gtk::make_managed<Gtk::CheckMenuItem>(child.caption);
      check->set_active(child.checked);
      menu.append(*check);
      check->show();
      auto item = std::make_unique<MenuItemUnit>(child.caption, child.checked, check);
      item->connect();
      items_.push_back(std::move(item));
    }
  }

  std::unique_ptr<Gtk::Menu> menu_;
  std::vector<std::unique_ptr<MenuItemUnit>> items_;
  sigc::connection retry_;
};

}  // namespace

std::unique_ptr<platform::Menu> makeMenu(platform::Window& owner,
                                         const platform::MenuDesign& design) {
  return std::make_unique<MenuUnit>(owner, design);
}

}  // namespace zelmora::gtk
