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
  // Whether a tray host shows the icon now.
  bool embedded() const;

 private:
  struct Icon;
  std::unique_ptr<Icon> icon_;
  bool shown_ = false;
};

}  // namespace zelmora::gtk
