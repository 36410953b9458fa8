#pragma once
// What every unit placed in a container shares. Each unit keeps its own record of rect,
// visibility and enabled state, so a move to the place it already has, or showing a shown unit,
// touches nothing in GTK. Teardown is safe from inside the unit's own event handler: the widgets
// are hidden at once and destroyed from an idle callback.

#include <gdkmm/window.h>
#include <gtkmm/fixed.h>
#include <gtkmm/widget.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/unit.h"

namespace zelmora::gtk {

// A Gtk::Fixed that asks for no room of its own, so a child reaching past the edge is clipped
// (as on Windows) instead of growing its container; and that keeps its windowed children stacked
// in the order they were added, whatever is shown later (a shown GdkWindow rises to the top).
class UnitFixed : public Gtk::Fixed {
 public:
  UnitFixed();
  // Watches children put here by others (the web view, the player) as well as our own.
  void adoptChildren();

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  void restackAfter(Gtk::Widget* shown);
};

// A widget with an input-only window of its own and nothing to draw: the transparent label.
class InputCatcher : public Gtk::Widget {
 public:
  InputCatcher();
  ~InputCatcher() override;
  Glib::RefPtr<Gdk::Window> inputWindow() const { return input_; }

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_realize() override;
  void on_unrealize() override;
  void on_map() override;
  void on_unmap() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  Glib::RefPtr<Gdk::Window> input_;
};

// Something every container unit gives its children: the Fixed they are placed in.
class FixedHolder {
 public:
  virtual ~FixedHolder() = default;
  virtual UnitFixed& fixed() = 0;
};

// Queues a widget for destruction once the current event is over; the first call of an idle
// round schedules the work. Widgets are destroyed in the order they were retired.
void retire(std::unique_ptr<Gtk::Widget> widget);
// Destroys every retired widget now (the toolkit's end).
void buryRetired();

// GDK modifier state to the platform's modifier bits.
unsigned modifiersOf(guint state);
// A point given in root coordinates, in the coordinates of widget's allocation.
platform::Point pointIn(Gtk::Widget& widget, double xRoot, double yRoot);

// The shared part of a unit in a container.
class UnitCore {
 public:
  UnitCore(UnitFixed& parent, const platform::UnitDesign& design);
  ~UnitCore();
  UnitCore(const UnitCore&) = delete;
  UnitCore& operator=(const UnitCore&) = delete;

  // Puts the unit's outermost widget into the parent at the UnitDesign's rect, with its
  // visibility and enabled state. Every widget inside it must already be shown.
  void attach(std::unique_ptr<Gtk::Widget> outer);
  Gtk::Widget& outer() { return *outer_; }
  // A connection cut when the unit goes, before its widgets.
  void track(sigc::connection connection) { connections_.push_back(std::move(connection)); }

  platform::Rect rect() const { return rect_; }
  void move(const platform::Move& m);
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);

 private:
  UnitFixed* parent_;
  std::unique_ptr<Gtk::Widget> outer_;
  platform::Rect rect_;
  bool visible_;
  bool enabled_;
  std::string name_;
  std::vector<sigc::connection> connections_;
};

// The Unit interface answered by a UnitCore.
template <class Interface>
class UnitBase : public Interface {
 public:
  platform::Rect rect() const override { return core_.rect(); }
  void move(const platform::Move& m) override { core_.move(m); }
  bool visible() const override { return core_.visible(); }
  void setVisible(bool visible) override { core_.setVisible(visible); }
  bool enabled() const override { return core_.enabled(); }
  void setEnabled(bool enabled) override { core_.setEnabled(enabled); }

 protected:
  UnitBase(UnitFixed& parent, const platform::UnitDesign& design) : core_(parent, design) {}
  UnitCore core_;
};

}  // namespace zelmora::gtk
