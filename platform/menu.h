#pragma once
// Popup menus with check marks.

#include <string>
#include <string_view>
#include <vector>

#include "platform/event.h"

namespace zelmora::platform {

// Design-time description of a menu; an item whose caption is "-" is a separator, an item
// with children opens a submenu.
struct MenuDesign {
  std::string caption;
  bool checked = false;
  std::vector<MenuDesign> children;
};

class MenuItem {
 public:
  virtual ~MenuItem() = default;
  virtual std::string caption() const = 0;
  virtual bool checked() const = 0;
  // Sets the mark only; raises nothing.
  virtual void setChecked(bool checked) = 0;

  Event<void()> clicked;
};

class Menu {
 public:
  virtual ~Menu() = default;
  // Finds an item anywhere in the tree by its caption; nullptr when there is none.
  virtual MenuItem* item(std::string_view caption) = 0;
  // Opens the menu at the pointer's current position, whatever event led here.
  virtual void popupAtPointer() = 0;
};

}  // namespace zelmora::platform
