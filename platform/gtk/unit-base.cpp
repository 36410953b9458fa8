/*
 * Places widgets at exact positions and sizes, and looks after their stacking, input and
 * destruction. UnitCore holds a unit's rectangle and flags, and attach() puts its outer widget
 * into a UnitFixed. That container raises the windows of later siblings whenever a child is
 * mapped, including the input-only window of an InputCatcher. A destroyed unit hides its widget
 * and passes it to retire(), which keeps it until an idle callback or a direct buryRetired() call.
 */
#include "platform/gtk/unit-base.h"

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

namespace zelmora::gtk {
namespace {

constexpr const char* kAdopted = "zelmora-adopted";

std::vector<std::unique_ptr<Gtk::Widget>>& retired() {
  static std::vector<std::unique_ptr<Gtk::Widget>> widgets;
  return widgets;
}

sigc::connection& burial() {
  static sigc::connection connection;
  return connection;
}

}  // namespace

UnitFixed::UnitFixed() { set_has_window(false); }

void UnitFixed::get_preferred_width_vfunc(int& minimum, int& natural) const {
  // Asks for no space, so the children never force the parent to grow.
  minimum = natural = 0;
}

void UnitFixed::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void UnitFixed::adoptChildren() {
  for (Gtk::Widget* child : get_children()) {
    // The mark makes repeated calls harmless: each child is connected once.
    if (child->get_data(kAdopted)) continue;
    child->set_data(kAdopted, this);
    // Connected to run after the default handler, when the child's own window is already up.
    child->signal_map().connect(sigc::bind(sigc::mem_fun(*this, &UnitFixed::restackAfter), child),
                                true);
  }
}

// With children A, B and C, mapping B raises only C, so C is above B again.
void UnitFixed::restackAfter(Gtk::Widget* shown) {
  bool later = false;
  for (Gtk::Widget* child : get_children()) {
    if (child == shown) {
      later = true;
      continue;
    }
    if (!later || !child->get_mapped()) continue;
    if (child->get_has_window()) {
      if (auto window = child->get_window()) window->raise();
    } else if (auto* catcher = dynamic_cast<InputCatcher*>(child)) {
      if (auto window = catcher->inputWindow()) window->raise();
    }
  }
}

InputCatcher::InputCatcher() : Glib::ObjectBase("ZelmoraInputCatcher") { set_has_window(false); }

InputCatcher::~InputCatcher() = default;

void InputCatcher::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void InputCatcher::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void InputCatcher::on_realize() {
  set_realized(true);
  set_window(get_parent_window());
  Gtk::Allocation a = get_allocation();
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_CHILD;
  // Receives events but draws nothing, so what lies beneath stays visible.
  attributes.wclass = GDK_INPUT_ONLY;
  attributes.x = a.get_x();
  attributes.y = a.get_y();
  // GDK windows are at least one pixel each way, so an empty allocation becomes 1 by 1.
  attributes.width = std::max(a.get_width(), 1);
  attributes.height = std::max(a.get_height(), 1);
  attributes.event_mask = static_cast<gint>(get_events()) | GDK_BUTTON_PRESS_MASK |
                          GDK_BUTTON_RELEASE_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK;
  input_ = Gdk::Window::create(get_parent_window(), &attributes, GDK_WA_X | GDK_WA_Y);
  register_window(input_);
}

void InputCatcher::on_unrealize() {
  if (input_) {
    unregister_window(input_);
    // Dropping the reference alone would not destroy the window.
    gdk_window_destroy(input_->gobj());
    input_.reset();
  }
  Gtk::Widget::on_unrealize();
}

void InputCatcher::on_map() {
  Gtk::Widget::on_map();
  if (input_) input_->show();
}

void InputCatcher::on_unmap() {
  if (input_) input_->hide();
  Gtk::Widget::on_unmap();
}

void InputCatcher::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (input_) {
    input_->move_resize(allocation.get_x(), allocation.get_y(), std::max(allocation.get_width(), 1),
                        std::max(allocation.get_height(), 1));
  }
}

// Takes ownership and delays destruction, so a widget's own signal handler can finish first. One
// idle callback serves all widgets waiting.
void retire(std::unique_ptr<Gtk::Widget> widget) {
  if (!widget) return;
  retired().push_back(std::move(widget));
  if (!burial().connected()) {
    burial() = Glib::signal_idle().connect([] {
      buryRetired();
      return false;
    });
  }
}

void buryRetired() {
  burial().disconnect();
  // Destroying a widget can retire others; take them in rounds, oldest first.
  while (!retired().empty()) {
    // Moved out first, because a destructor that calls retire() appends to the list during the
    // loop.
    auto round = std::move(retired());
    retired().clear();
    for (auto& widget : round) widget.reset();
  }
}

unsigned modifiersOf(guint state) {
  unsigned modifiers = platform::kNoModifier;
  if (state & GDK_SHIFT_MASK) modifiers |= platform::kShift;
  if (state & GDK_CONTROL_MASK) modifiers |= platform::kControl;
  if (state & GDK_MOD1_MASK) modifiers |= platform::kAlt;
  return modifiers;
}

platform::Point pointIn(Gtk::Widget& widget, double xRoot, double yRoot) {
  auto window = widget.get_window();
  // An unrealized widget has no window, and gives the default point.
  if (!window) return {};
  int originX = 0;
  int originY = 0;
  window->get_origin(originX, originY);
  double x = xRoot - originX;
  double y = yRoot - originY;
  if (!widget.get_has_window()) {
    Gtk::Allocation a = widget.get_allocation();
    x -= a.get_x();
    y -= a.get_y();
  }
  // With root x 250.6, origin 100 and allocation x 40, the result is 110. Floor turns -0.5 into
  // -1, where a plain cast would give 0, a point inside.
  return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

UnitCore::UnitCore(UnitFixed& parent, const platform::UnitDesign& design)
    : parent_(&parent),
      rect_(design.rect),
      visible_(design.visible),
      enabled_(design.enabled),
      name_(design.name) {}

UnitCore::~UnitCore() {
  // Handlers go first, so hiding the widget cannot call into a unit being destroyed.
  for (auto& connection : connections_) connection.disconnect();
  if (outer_) {
    outer_->hide();
    retire(std::move(outer_));
  }
}

// Must come before move(), setVisible() and setEnabled(), which use outer_ unchecked. Showing
// comes last, so the first map already finds the restacking handler connected.
void UnitCore::attach(std::unique_ptr<Gtk::Widget> outer) {
  outer_ = std::move(outer);
  outer_->set_name(name_);
  outer_->set_size_request(std::max(rect_.width, 0), std::max(rect_.height, 0));
  if (!enabled_) outer_->set_sensitive(false);
  parent_->put(*outer_, rect_.left, rect_.top);
  parent_->adoptChildren();
  if (visible_) outer_->show();
}

void UnitCore::move(const platform::Move& m) {
  const platform::Rect r = platform::applyMove(rect_, m);
  if (r == rect_) return;
  if (r.left != rect_.left || r.top != rect_.top) parent_->move(*outer_, r.left, r.top);
  if (r.width != rect_.width || r.height != rect_.height) {
    // GTK gets negative sizes as 0, while rect_ keeps the value as computed.
    outer_->set_size_request(std::max(r.width, 0), std::max(r.height, 0));
  }
  rect_ = r;
}

void UnitCore::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (visible) {
    outer_->show();
  } else {
    outer_->hide();
  }
}

void UnitCore::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  outer_->set_sensitive(enabled);
}

}  // namespace zelmora::gtk
