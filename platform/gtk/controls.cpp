// The plain controls: panel, buttons, edit box, transparent label, label, combo boxes, radio
// button. Each sits in an event box with a window of its own, so that units stack in the order
// they were created (a widget without a window would be drawn beneath every windowed sibling).

#include <gtkmm/button.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/stylecontext.h>

#include "platform/drives.h"
#include "platform/gtk/face.h"
#include "platform/gtk/units.h"

namespace zelmora::gtk {
namespace {

// The windowed box every control sits in.
std::unique_ptr<Gtk::EventBox> makeHolder() {
  // The caller adds its one child and then moves the box into core_.attach, so the raw child
  // pointers kept by the units below stay good only while that box lives.
  auto holder = std::make_unique<Gtk::EventBox>();
  holder->set_visible_window(true);
  holder->get_style_context()->add_class("zelmora-unit");
  return holder;
}

// Song12 alone has a style class; with any other font the widget is left as it is.
void applyFont(Gtk::Widget& widget, platform::Font font) {
  if (font == platform::Font::Song12) widget.get_style_context()->add_class("zelmora-song12");
}

// An event box around a UnitFixed: child units are placed in the UnitFixed, reached through
// fixed(), while the box around it hears the pointer's motion.
class PanelUnit : public UnitBase<platform::Panel>, public FixedHolder {
 public:
  PanelUnit(UnitFixed& parent, const platform::UnitDesign& design) : UnitBase(parent, design) {
    auto box = std::make_unique<Gtk::EventBox>();
    box->set_visible_window(true);
    box->get_style_context()->add_class("zelmora-panel");
    box->add_events(Gdk::POINTER_MOTION_MASK);
    fixed_ = Gtk::make_managed<UnitFixed>();
    box->add(*fixed_);
    fixed_->show();
    Gtk::EventBox& ref = *box;
    core_.track(box->signal_motion_notify_event().connect([this, &ref](GdkEventMotion* event) {
      // The event's own x and y count from the window it arrived in, which may be a child's, so
      // the point is worked out from the root coordinates against the box.
      const platform::Point p = pointIn(ref, event->x_root, event->y_root);
      // GTK passes motion over a child up to the panel; the panel's own event is for the
      // places where no child lies, as on Windows.
      for (Gtk::Widget* child : fixed_->get_children()) {
        // A hidden child can still have the allocation it had when shown; without this test its
        // old place would stay deaf to motion.
        if (!child->get_visible()) continue;
        const Gtk::Allocation a = child->get_allocation();
        // The right and bottom edges are outside: a child at x 10 with width 20 covers 10 to 29,
        // and 30 belongs to the panel again.
        if (p.x >= a.get_x() && p.x < a.get_x() + a.get_width() && p.y >= a.get_y() &&
            p.y < a.get_y() + a.get_height()) {
          return false;
        }
      }
      // False on both ways out lets the motion travel on to the widgets further out.
      mouseMoved.raise(p.x, p.y, modifiersOf(event->state));
      return false;
    }));
    core_.attach(std::move(box));
  }

  UnitFixed& fixed() override { return *fixed_; }

 private:
  UnitFixed* fixed_ = nullptr;
};

class ButtonUnit : public UnitBase<platform::Button> {
 public:
  // The styled flag decides two things: which style class the button gets, and whether a click
  // moves the keyboard focus to it. A styled button leaves the focus where it was, a push button
  // takes it.
  ButtonUnit(UnitFixed& parent, const platform::UnitDesign& design, bool styled)
      : UnitBase(parent, design) {
    auto holder = makeHolder();
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto style = button->get_style_context();
    style->add_class("zelmora-button");
    style->add_class(styled ? "zelmora-styled" : "zelmora-push");
    applyFont(*button, design.font);
    if (styled) button->set_focus_on_click(false);
    if (!design.hint.empty()) button->set_tooltip_text(design.hint);
    auto* face = Gtk::make_managed<Face>(design.caption, design.picture, Face::Align::Center);
    button->add(*face);
    face->show();
    holder->add(*button);
    button->show();
    core_.track(button->signal_clicked().connect([this] { clicked.raise(); }));
    core_.attach(std::move(holder));
  }
};

// A button with a picture and no caption, which also reports presses of the right mouse button
// with their place inside the button.
class ImageButtonUnit : public UnitBase<platform::ImageButton> {
 public:
  ImageButtonUnit(UnitFixed& parent, const platform::UnitDesign& design)
      : UnitBase(parent, design) {
    auto holder = makeHolder();
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->get_style_context()->add_class("zelmora-button");
    button->get_style_context()->add_class("zelmora-image");
    button->set_focus_on_click(false);
    if (!design.hint.empty()) button->set_tooltip_text(design.hint);
    auto* face = Gtk::make_managed<Face>("", design.picture, Face::Align::Center);
    button->add(*face);
    face->show();
    holder->add(*button);
    button->show();
    core_.track(button->signal_clicked().connect([this] { clicked.raise(); }));
    // The false after the handler connects it ahead of the default one, so it sees the press even
    // where the default handling would end the signal.
    core_.track(button->signal_button_press_event().connect(
        [this, button](GdkEventButton* event) {
          // GDK sends an extra GDK_2BUTTON_PRESS after the second press of a double click; testing
          // the type keeps that one out, so two quick presses raise the event twice, not three
          // times.
          if (event->button == 3 && event->type == GDK_BUTTON_PRESS) {
            const platform::Point p = pointIn(*button, event->x_root, event->y_root);
            rightButtonDown.raise(p.x, p.y, modifiersOf(event->state));
          }
          return false;  // the press goes on to its default handling
        },
        false));
    core_.attach(std::move(holder));
  }
};

class EditBoxUnit : public UnitBase<platform::EditBox> {
 public:
  EditBoxUnit(UnitFixed& parent, const platform::UnitDesign& design) : UnitBase(parent, design) {
    auto holder = makeHolder();
    entry_ = Gtk::make_managed<Gtk::Entry>();
    entry_->get_style_context()->add_class("zelmora-entry");
    // An entry has a built-in minimum width; asking for zero characters takes it away, so that a
    // narrow design size can be kept.
    entry_->set_width_chars(0);
    entry_->set_text(design.caption);
    if (!design.hint.empty()) entry_->set_tooltip_text(design.hint);
    holder->add(*entry_);
    entry_->show();
    // This must run before the entry's own key handling, hence the false at the end: the entry
    // consumes the keys it types with, and a later handler would not hear of them.
    core_.track(entry_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
          const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                             event->keyval == GDK_KEY_ISO_Enter;
          // The Enter keys fold into one code and Escape has its own; other keys pass on as plain
          // GDK key values, so a handler comparing them must use GDK's numbering.
          const unsigned code = enter                             ? platform::kKeyEnter
                                : event->keyval == GDK_KEY_Escape ? platform::kKeyEscape
                                                                  : event->keyval;
          // True from the handler ends the signal and the entry never acts on the key. With no
          // handler bound the answer is false and typing works as usual.
          return keyDown.raise(code, modifiersOf(event->state));
        },
        false));
    core_.attach(std::move(holder));
  }

  std::string text() const override { return entry_->get_text(); }
  void setText(const std::string& text) override {
    // An equal text is not set again, so the cursor and the selection stay where the user left
    // them.
    if (entry_->get_text() != text) entry_->set_text(text);
  }
  void focus() override { entry_->grab_focus(); }
  bool hasFocus() const override { return entry_->has_focus(); }
  // The end position -1 stands for the end of the text, whatever its length.
  void selectAll() override { entry_->select_region(0, -1); }

 private:
  Gtk::Entry* entry_ = nullptr;
};

// A label that only takes clicks. An InputCatcher stands where the other controls have their
// holder, and no child widget is put in it.
class TransparentLabelUnit : public UnitBase<platform::TransparentLabel> {
 public:
  TransparentLabelUnit(UnitFixed& parent, const platform::UnitDesign& design)
      : UnitBase(parent, design) {
    auto catcher = std::make_unique<InputCatcher>();
    // GDK delivers only the kinds of event a widget has asked for, so presses and releases are
    // named here.
    catcher->add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    core_.track(catcher->signal_button_press_event().connect(
        [this](GdkEventButton* event) {
          // Only a single press of the left button raises the event, but other buttons and the
          // extra double-click events are swallowed too by the true below.
          if (event->button == 1 && event->type == GDK_BUTTON_PRESS) leftButtonDown.raise();
          return true;  // nothing beneath sees the press
        },
        false));
    // Releases are swallowed like the presses, so that nothing beneath gets a release whose press
    // it never saw.
    core_.track(catcher->signal_button_release_event().connect([](GdkEventButton*) { return true; },
                                                               false));
    core_.attach(std::move(catcher));
  }
};

class LabelUnit : public UnitBase<platform::Label> {
 public:
  LabelUnit(UnitFixed& parent, const platform::UnitDesign& design) : UnitBase(parent, design) {
    auto holder = makeHolder();
    face_ = Gtk::make_managed<Face>(design.caption, design.picture, Face::Align::Left);
    face_->get_style_context()->add_class("zelmora-label");
    applyFont(*face_, design.font);
    if (!design.hint.empty()) holder->set_tooltip_text(design.hint);
    holder->add(*face_);
    face_->show();
    core_.attach(std::move(holder));
  }

  // The face keeps the caption; the unit has no second copy that could fall out of step.
  std::string caption() const override { return face_->caption(); }

 private:
  Face* face_ = nullptr;
};

// A drop-down list without typing, shared by the combo box and the drive selector. Changes the
// program makes never raise the changed callback: only the user's choice does.
class DropDown {
 public:
  // Builds the combo box and attaches it to core at once, so core must be fully constructed by
  // then. In both units that use this class it belongs to the base class, which is built before
  // the members.
  DropDown(UnitCore& core, const platform::UnitDesign& design, std::function<void()> changed) {
    auto holder = makeHolder();
    combo_ = Gtk::make_managed<Gtk::ComboBoxText>(false);
    combo_->get_style_context()->add_class("zelmora-combo");
    // Long items are cut short instead of widening the box beyond its catalogue size.
    for (Gtk::CellRenderer* cell : combo_->get_cells()) {
      if (auto* text = dynamic_cast<Gtk::CellRendererText*>(cell)) {
        text->property_ellipsize() = Pango::ELLIPSIZE_END;
        text->set_padding(2, 0);
      }
    }
    if (!design.hint.empty()) combo_->set_tooltip_text(design.hint);
    holder->add(*combo_);
    combo_->show();
    // The connection is kept as well as tracked, because Quiet needs it to hold the callback back
    // during the program's own changes.
    changed_ = combo_->signal_changed().connect(std::move(changed));
    core.track(changed_);
    core.attach(std::move(holder));
  }

  int count() const { return static_cast<int>(items_.size()); }
  // An index outside the list, such as the -1 that selection() gives when nothing is chosen,
  // answers the empty text.
  std::string item(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : std::string();
  }
  void clear() {
    // Removing the rows also drops the active one, which GTK reports as a change; the guard must
    // therefore be in place first.
    Quiet quiet(changed_);
    combo_->remove_all();
    items_.clear();
  }
  void append(const std::string& label) {
    Quiet quiet(changed_);
    combo_->append(label);
    items_.push_back(label);
  }
  int selection() const { return combo_->get_active_row_number(); }
  void setSelection(int index) {
    Quiet quiet(changed_);
    // An index outside the list clears the selection: with three items, 3 and -1 both leave
    // nothing chosen.
    combo_->set_active(index >= 0 && index < count() ? index : -1);
  }

 private:
  // Holds the changed callback back for the length of a scope, on early exits too. Do not nest two
  // on one connection: blocking is a flag and not a count, so the end of the inner one would let
  // signals through again.
  struct Quiet {
    explicit Quiet(sigc::connection& c) : connection(c) { connection.block(); }
    ~Quiet() { connection.unblock(); }
    sigc::connection& connection;
  };

  Gtk::ComboBoxText* combo_ = nullptr;
  sigc::connection changed_;
  // The labels in the order of the combo's rows. clear and append change both together, which is
  // what lets count() and item() answer without asking GTK.
  std::vector<std::string> items_;
};

class ComboBoxUnit : public UnitBase<platform::ComboBox> {
 public:
  // The callback captures this but does not run during construction: the connection is new and
  // nothing is selected yet.
  ComboBoxUnit(UnitFixed& parent, const platform::UnitDesign& design)
      : UnitBase(parent, design), list_(core_, design, [this] { selectionChanged.raise(); }) {}

  int count() const override { return list_.count(); }
  std::string item(int index) const override { return list_.item(index); }
  void clear() override { list_.clear(); }
  void append(const std::string& label) override { list_.append(label); }
  int selection() const override { return list_.selection(); }
  void setSelection(int index) override { list_.setSelection(index); }

 private:
  DropDown list_;
};

// Lists the drives found when the unit was built; the table is not read again, so a later mount
// does not appear in an existing selector.
class DriveSelectorUnit : public UnitBase<platform::DriveSelector> {
 public:
  DriveSelectorUnit(UnitFixed& parent, const platform::UnitDesign& design)
      : UnitBase(parent, design),
        drives_(platform::listDrives()),
        list_(core_, design, [this] { driveChanged.raise(); }) {
    // One row per drive in the order of drives_, so that a row number is also an index into
    // drives_. Letter C mounted at / reads "C: /".
    for (const auto& d : drives_) list_.append(std::string(1, d.letter) + ": " + d.mountPoint);
    // The first drive starts out chosen without raising driveChanged; with no drives at all the
    // selection stays empty.
    list_.setSelection(0);
  }

  // Answers the bare letter, "C" and not "C:", or the empty text when no row is chosen.
  std::string drive() const override {
    const int index = list_.selection();
    if (index < 0 || index >= static_cast<int>(drives_.size())) return {};
    return std::string(1, drives_[static_cast<std::size_t>(index)].letter);
  }

 private:
  // Must stay declared before list_, matching the order in which the constructor sets them up.
  std::vector<platform::Drive> drives_;
  DropDown list_;
};

class RadioButtonUnit : public UnitBase<platform::RadioButton> {
 public:
  RadioButtonUnit(UnitFixed& parent, const platform::UnitDesign& design)
      : UnitBase(parent, design) {
    // A radio button alone in its group would start checked; a hidden partner holds the group's
    // check until the user clicks ours, which then stays checked, as on Windows.
    Gtk::RadioButton::Group group = partner_->get_group();
    auto holder = makeHolder();
    radio_ = Gtk::make_managed<Gtk::RadioButton>(group);
    radio_->get_style_context()->add_class("zelmora-radio");
    radio_->set_focus_on_click(false);
    applyFont(*radio_, design.font);
    if (!design.hint.empty()) radio_->set_tooltip_text(design.hint);
    auto* face =
        Gtk::make_managed<Face>(design.caption, platform::Picture::None, Face::Align::Left);
    radio_->add(*face);
    face->show();
    // Done before clicked is connected below, so settling the group's first state raises nothing.
    partner_->set_active(true);
    holder->add(*radio_);
    radio_->show();
    // GTK sends this signal for a click on a radio that is already checked as well, so a handler
    // may run although checked() has not changed.
    core_.track(radio_->signal_clicked().connect([this] { clicked.raise(); }));
    core_.attach(std::move(holder));
  }

  // The partner goes after our connections are cut, so its leaving the group raises nothing.
  ~RadioButtonUnit() override { retire(std::move(partner_)); }

  bool checked() const override { return radio_->get_active(); }

 private:
  // Made by its initializer, so it exists when the constructor asks for its group. It sits in no
  // container, which is why the unit itself has to own it.
  std::unique_ptr<Gtk::RadioButton> partner_ = std::make_unique<Gtk::RadioButton>();
  Gtk::RadioButton* radio_ = nullptr;
};

}  // namespace

// The unit classes above are local to this file; these functions are how the rest of the toolkit
// makes them, and callers see only the platform interfaces.
std::unique_ptr<platform::Panel> makePanel(UnitFixed& parent, const platform::UnitDesign& design) {
  return std::make_unique<PanelUnit>(parent, design);
}
std::unique_ptr<platform::Button> makeButton(UnitFixed& parent, const platform::UnitDesign& design,
                                             bool styled) {
  return std::make_unique<ButtonUnit>(parent, design, styled);
}
std::unique_ptr<platform::ImageButton> makeImageButton(UnitFixed& parent,
                                                       const platform::UnitDesign& design) {
  return std::make_unique<ImageButtonUnit>(parent, design);
}
std::unique_ptr<platform::EditBox> makeEditBox(UnitFixed& parent,
                                               const platform::UnitDesign& design) {
  return std::make_unique<EditBoxUnit>(parent, design);
}
std::unique_ptr<platform::TransparentLabel> makeTransparentLabel(
    UnitFixed& parent, const platform::UnitDesign& design) {
  return std::make_unique<TransparentLabelUnit>(parent, design);
}
std::unique_ptr<platform::Label> makeLabel(UnitFixed& parent, const platform::UnitDesign& design) {
  return std::make_unique<LabelUnit>(parent, design);
}
std::unique_ptr<platform::ComboBox> makeComboBox(UnitFixed& parent,
                                                 const platform::UnitDesign& design) {
  return std::make_unique<ComboBoxUnit>(parent, design);
}
// Reads the machine's drives during the call, so making a new selector is the way to get a fresh
// list.
std::unique_ptr<platform::DriveSelector> makeDriveSelector(UnitFixed& parent,
                                                           const platform::UnitDesign& design) {
  return std::make_unique<DriveSelectorUnit>(parent, design);
}
std::unique_ptr<platform::RadioButton> makeRadioButton(UnitFixed& parent,
                                                       const platform::UnitDesign& design) {
  return std::make_unique<RadioButtonUnit>(parent, design);
}

}  // namespace zelmora::gtk
