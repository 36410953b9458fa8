#pragma once
// The small services the viewer's rules use besides units: screen, pointer, tray, message box.

#include <functional>
#include <string>

#include "platform/event.h"

namespace zelmora::platform {

struct Point {
  int x = 0;
  int y = 0;
};

class Screen {
 public:
  virtual ~Screen() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // The pointer's position in screen coordinates, read now.
  virtual Point pointer() const = 0;
  // True while the position is known from the program's own pointer events, so it cannot
  // change without an event reaching the program.
  virtual bool pointerTracked() const = 0;
  // Calls fn once, after the next input or window event the program handles. Calls asked for
  // before that event all run, in the order asked.
  virtual void callAfterNextEvent(std::function<void()> fn) = 0;
};

enum class TrayAction { LeftClick, RightClick, Other };

class Tray {
 public:
  virtual ~Tray() = default;
  // Puts up the icon (the product's mark) with its tip; without a tray host nothing shows
  // and nothing fails.
  virtual void show(const std::string& tip) = 0;
  virtual void remove() = 0;
  virtual bool shown() const = 0;
  // Whether a tray host shows the icon now: an X11 tray embedded it, or a
  // StatusNotifierWatcher registered it. A host that appears later gets the icon.
  virtual bool hostShowsIcon() const = 0;

  Event<void(TrayAction)> event;
  // Raised when hostShowsIcon() changes because a host came or went (not on remove()).
  Event<void()> hostChanged;
};

class MessageBox {
 public:
  enum class Icon { None, Error };
  virtual ~MessageBox() = default;
  // One OK button; returns when the user closes it, the program staying usable meanwhile (its
  // menu, 退出). An empty title leaves the toolkit's own.
  virtual void show(const std::string& text, const std::string& title, Icon icon) = 0;
};

}  // namespace zelmora::platform
