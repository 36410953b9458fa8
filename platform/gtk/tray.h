#pragma once
// The tray icon (see tray.cpp).

#include <memory>
#include <string>

#include "platform/services.h"

namespace zelmora::gtk {

class GtkTray : public platform::Tray {
 public:
  GtkTray();
  ~GtkTray() override;
  void show(const std::string& tip) override;
  void remove() override;
  bool shown() const override;
  bool hostShowsIcon() const override;

 private:
  struct Icon;     // XEmbed, for X11 tray hosts
  struct Item;     // StatusNotifierItem, for desktops that run a watcher
  struct Watcher;  // whether the session bus has a StatusNotifierWatcher, as it comes and goes
  void useItem();
  void useIcon();
  // Raises hostChanged when hostShowsIcon() differs from what was last told.
  void refresh();

  std::unique_ptr<Watcher> watcher_;
  std::unique_ptr<Icon> icon_;
  std::unique_ptr<Item> item_;
  std::string tip_;
  bool shown_ = false;
  bool told_ = false;  // hostShowsIcon() as last raised
};

}  // namespace zelmora::gtk
