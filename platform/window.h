#pragma once
// A top-level window.

#include <string>

#include "platform/unit.h"

namespace zelmora::platform {

class Window;

struct WindowDesign {
  std::string name;
  std::string title;
  Rect rect;                // outer size
  bool borderless = false;  // no border, no title bar, no system buttons
  bool resizable = true;
  bool white = false;  // white background
  // Kept above this window while both are open (transient for it), without being modal:
  // the owner stays usable; an Escape that no control takes is a close request. The owner
  // must outlive the window.
  Window* owner = nullptr;
};

class Window : public Container {
 public:
  virtual std::string title() const = 0;
  virtual void setTitle(const std::string& title) = 0;

  // Iconifies the window; nothing else changes.
  virtual void minimize() = 0;
  virtual bool keepAbove() const = 0;
  virtual void setKeepAbove(bool above) = 0;
  // Whether the desktop honours setKeepAbove: false where it ignores the request (Wayland
  // compositors, window managers without the hint), true where it cannot be told.
  virtual bool canKeepAbove() const = 0;

  // Raised once, when the window is first shown (setVisible(true)), before that call returns.
  Event<void()> created;
  // The user (or the window manager) asks the window to close; answering true refuses.
  Event<bool()> closeRequest;
  // Raised after every change of the window's width or height.
  Event<void()> sizeChanged;
  // A key pressed while the window has the focus that the focused unit did not take (a text
  // field keeps its editing keys, a page or a movie the keys it handles), with the key codes
  // of platform/unit.h and the modifiers; answering true swallows it.
  Event<bool(unsigned keyCode, unsigned modifiers)> keyDown;
};

}  // namespace zelmora::platform
