#pragma once
// Constructors of the GTK units, one per kind; the toolkit hands them the parent's Fixed.

#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/unit-base.h"
#include "platform/toolkit.h"

namespace zelmora::gtk {

// Something that is a top-level GTK window underneath: the owner of dialogs and menus.
class WindowHolder {
 public:
  virtual ~WindowHolder() = default;
  virtual Gtk::Window& gtkWindow() = 0;
};

// The Fixed a container unit places its children in; every container made here has one.
UnitFixed& fixedOf(platform::Container& container);
// The GTK window of a window unit made here; nullptr for anything else.
Gtk::Window* gtkWindowOf(platform::Window& window);

std::unique_ptr<platform::Window> makeWindow(const platform::WindowDesign& design);
std::unique_ptr<platform::Panel> makePanel(UnitFixed& parent, const platform::UnitDesign& design);
std::unique_ptr<platform::Button> makeButton(UnitFixed& parent, const platform::UnitDesign& design,
                                             bool styled);
std::unique_ptr<platform::ImageButton> makeImageButton(UnitFixed& parent,
                                                       const platform::UnitDesign& design);
std::unique_ptr<platform::EditBox> makeEditBox(UnitFixed& parent,
                                               const platform::UnitDesign& design);
std::unique_ptr<platform::TransparentLabel> makeTransparentLabel(
    UnitFixed& parent, const platform::UnitDesign& design);
std::unique_ptr<platform::Label> makeLabel(UnitFixed& parent, const platform::UnitDesign& design);
std::unique_ptr<platform::ComboBox> makeComboBox(UnitFixed& parent,
                                                 const platform::UnitDesign& design);
std::unique_ptr<platform::DriveSelector> makeDriveSelector(UnitFixed& parent,
                                                           const platform::UnitDesign& design);
std::unique_ptr<platform::RadioButton> makeRadioButton(UnitFixed& parent,
                                                       const platform::UnitDesign& design);
std::unique_ptr<platform::ReportList> makeReportList(
    UnitFixed& parent, const platform::UnitDesign& design,
    const std::vector<platform::ReportColumn>& columns);
std::unique_ptr<platform::Timer> makeTimer();
std::unique_ptr<platform::FileDialog> makeFileDialog(platform::Window& owner,
                                                     const std::string& filter,
                                                     const std::string& alternateFilter);
std::unique_ptr<platform::Menu> makeMenu(platform::Window& owner,
                                         const platform::MenuDesign& design);

}  // namespace zelmora::gtk

namespace zelmora::gtk {
// The default monitor's geometry in root coordinates.
platform::Rect monitorGeometry();
// True where the display server does not let a client place its windows (Wayland).
bool displayForbidsPlacing();
// Whether the desktop keeps a window above the others when asked: an X11 window manager that
// announces _NET_WM_STATE_ABOVE; no Wayland compositor lets a client ask.
bool desktopKeepsAbove();
// An X11 display: where XEmbed trays and X window states exist.
bool displayIsX11();
}  // namespace zelmora::gtk
