#pragma once
// The plain controls of a window: buttons, boxes, labels, lists.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unit.h"

namespace zelmora::platform {

// Push button; a styled button (hint, picture, font) is the same interface, created with
// those settings from its UnitDesign.
class Button : public Unit {
 public:
  Event<void()> clicked;
};

// A button that shows only a picture.
class ImageButton : public Unit {
 public:
  Event<void()> clicked;
  // Pointer position in the button's coordinates and the modifier keys held.
  Event<void(int x, int y, unsigned modifiers)> rightButtonDown;
};

// Single-line text entry.
class EditBox : public Unit {
 public:
  virtual std::string text() const = 0;
  // Replaces the whole content.
  virtual void setText(const std::string& text) = 0;
  virtual void focus() = 0;
  // Whether the keyboard focus is in the box, its window being the active one.
  virtual bool hasFocus() const = 0;
  virtual void selectAll() = 0;

  // Key code (kKeyEnter for Enter on either keyboard block, kKeyEscape for Escape; other keys
  // their own codes) and
  // modifiers; answering true swallows the key, so it never reaches the box.
  Event<bool(unsigned keyCode, unsigned modifiers)> keyDown;
};

// Draws nothing; while visible it catches the left-button press meant for what lies beneath,
// and the press goes no further.
class TransparentLabel : public Unit {
 public:
  Event<void()> leftButtonDown;
};

// Static caption.
class Label : public Unit {
 public:
  virtual std::string caption() const = 0;
};

// Drop-down list without typing. Items keep the order they were appended in.
class ComboBox : public Unit {
 public:
  virtual int count() const = 0;
  virtual std::string item(int index) const = 0;  // empty text outside 0..count-1
  virtual void clear() = 0;
  virtual void append(const std::string& label) = 0;
  // 0-based, -1 for none.
  virtual int selection() const = 0;
  // An index outside 0..count-1 leaves no item selected. Never raises selectionChanged:
  // only the user's choice does.
  virtual void setSelection(int index) = 0;

  Event<void()> selectionChanged;
};

// Drop-down list of the machine's drives (letters as a Windows port layer shows them).
class DriveSelector : public Unit {
 public:
  // The letter of the current choice alone, e.g. "C".
  virtual std::string drive() const = 0;
  // Raised by the user's choice only.
  Event<void()> driveChanged;
};

class RadioButton : public Unit {
 public:
  virtual bool checked() const = 0;
  Event<void()> clicked;
};

// List with column headers and rows of text; one current row.
// Rows given as parts of one text, so that a list of many rows costs no string for each.
struct TextRows {
  struct Span {
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  std::string text;
  std::vector<Span> rows;  // each within text
};

class ReportList : public Unit {
 public:
  virtual int rowCount() const = 0;
  // Title of a row (column 0); empty text for an index that names no row.
  virtual std::string title(int row) const = 0;
  // The same without a copy, valid until the list next changes.
  virtual std::string_view titleView(int row) const = 0;
  // Inserts at position (0..rowCount; anything else appends). Never changes the selection's
  // row: the selected row stays selected where it moves to.
  virtual void insertRow(int position, const std::string& title, int imageIndex) = 0;
  // The same as inserting each row's title (its span of the text) in turn, the first at
  // position and each next one below the one before, in one step.
  virtual void insertRows(int position, TextRows rows, int imageIndex) = 0;
  // An index that names no row deletes nothing.
  virtual void deleteRow(int row) = 0;
  virtual void clear() = 0;
  // Index of the current row, -1 for none.
  virtual int selection() const = 0;
  // An index that names no row leaves no row selected. Raises nothing.
  virtual void setSelection(int row) = 0;

  // Double click or Enter on a row.
  Event<void()> rowActivated;
  Event<void(int x, int y, unsigned modifiers)> rightButtonDown;
};

}  // namespace zelmora::platform

namespace zelmora::platform {

// Plain rectangular container.
class Panel : public Container {
 public:
  // Pointer position in the panel's coordinates and the modifier keys held.
  Event<void(int x, int y, unsigned modifiers)> mouseMoved;
};

}  // namespace zelmora::platform
