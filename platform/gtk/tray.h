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

 private:
  struct Icon;  // XEmbed, for X11 tray hosts
  struct Item;  // StatusNotifierItem, for desktops that run a watcher
  std::unique_ptr<Icon> icon_;
  std::unique_ptr<Item> item_;
  bool shown_ = false;
};

}  // namespace zelmora::gtk
