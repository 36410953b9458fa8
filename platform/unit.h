#pragma once
// What every visible unit of a window can do, and how a unit is described when it is created.

#include <optional>
#include <string>

#include "platform/event.h"

namespace zelmora::platform {

// Pixels, relative to the client area of the container.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// A move sets left, top, width and height; a value left out keeps its current one.
struct Move {
  std::optional<int> left;
  std::optional<int> top;
  std::optional<int> width;
  std::optional<int> height;
};

// Applies a move to a rectangle (the one rule both toolkits share).
inline Rect applyMove(Rect r, const Move& m) {
  if (m.left) r.left = *m.left;
  if (m.top) r.top = *m.top;
  if (m.width) r.width = *m.width;
  if (m.height) r.height = *m.height;
  return r;
}

// Modifier keys held during a pointer or key event.
enum Modifier : unsigned {
  kNoModifier = 0,
  kShift = 1u << 0,
  kControl = 1u << 1,
  kAlt = 1u << 2,
};

// Key codes as the original platform numbers them; only the ones the program tests.
inline constexpr unsigned kKeyEnter = 13;
inline constexpr unsigned kKeyEscape = 27;
inline constexpr unsigned kKeyBackspace = 8;
inline constexpr unsigned kKeyLeft = 37;
inline constexpr unsigned kKeyRight = 39;
inline constexpr unsigned kKeyF5 = 116;
inline constexpr unsigned kKeyPlus = 187;   // the "=+" key, and + on the number block
inline constexpr unsigned kKeyMinus = 189;  // the "-_" key, and - on the number block
// Letters and digits are their upper-case ASCII codes ('L', 'R', 'F', '0'; 0 on the number
// block too).

// The program's own pictures (drawn by the toolkit implementation).
enum class Picture {
  None,
  ProductMark,     // the menu button and the tray: the product's mark
  FolderUp,        // 18 by 18: a folder with an upward arrow
  MagnifyingGlass  // 16 by 16: the search button
};

enum class Font {
  Default,  // the toolkit's default UI font
  Song12    // a Song-style CJK font at 12 pixels, normal weight ("宋体", 9 points)
};

// Design-time description of one unit. Only the fields a kind uses are read.
struct UnitDesign {
  std::string name;  // the catalogue name, also the toolkit widget's name (e2e tests find it)
  Rect rect;
  bool visible = true;
  bool enabled = true;
  std::string caption;
  std::string hint;
  Picture picture = Picture::None;
  Font font = Font::Default;
};

class Unit {
 public:
  virtual ~Unit() = default;

  virtual Rect rect() const = 0;
  // Moving a unit to the place it already has must cost next to nothing and redraw nothing.
  virtual void move(const Move& m) = 0;

  virtual bool visible() const = 0;
  // Showing a visible unit or hiding a hidden one changes nothing.
  virtual void setVisible(bool visible) = 0;

  virtual bool enabled() const = 0;
  virtual void setEnabled(bool enabled) = 0;
};

// A unit that holds child units (a window or a panel). Children move, show and hide with it.
class Container : public Unit {};

}  // namespace zelmora::platform
