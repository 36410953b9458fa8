#pragma once
// The toolkit: creates every kind of unit and gives the services. Two implementations:
// platform/gtk (the real one) and tests/fake (headless, recording).

#include <memory>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/controls.h"
#include "platform/file-dialog.h"
#include "platform/files.h"
#include "platform/media-player.h"
#include "platform/menu.h"
#include "platform/services.h"
#include "platform/shell.h"
#include "platform/timer.h"
#include "platform/web-view.h"
#include "platform/window.h"

namespace zelmora::platform {

struct ReportColumn {
  std::string title;
  int width = 0;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Units. A child is placed in its parent at design.rect and takes design's visibility and
  // enabled state; it is destroyed before its parent.
  virtual std::unique_ptr<Window> createWindow(const WindowDesign& design) = 0;
  virtual std::unique_ptr<Panel> createPanel(Container& parent, const UnitDesign& design) = 0;
  virtual std::unique_ptr<Button> createButton(Container& parent, const UnitDesign& design) = 0;
  // Caption, hint shown when the pointer rests on it, optional picture and font.
  virtual std::unique_ptr<Button> createStyledButton(Container& parent,
                                                     const UnitDesign& design) = 0;
  virtual std::unique_ptr<ImageButton> createImageButton(Container& parent,
                                                         const UnitDesign& design) = 0;
  virtual std::unique_ptr<EditBox> createEditBox(Container& parent, const UnitDesign& design) = 0;
  // Lies above the units created before it in the same container.
  virtual std::unique_ptr<TransparentLabel> createTransparentLabel(Container& parent,
                                                                   const UnitDesign& design) = 0;
  virtual std::unique_ptr<Label> createLabel(Container& parent, const UnitDesign& design) = 0;
  virtual std::unique_ptr<ComboBox> createComboBox(Container& parent, const UnitDesign& design) = 0;
  virtual std::unique_ptr<DriveSelector> createDriveSelector(Container& parent,
                                                             const UnitDesign& design) = 0;
  virtual std::unique_ptr<RadioButton> createRadioButton(Container& parent,
                                                         const UnitDesign& design) = 0;
  virtual std::unique_ptr<ReportList> createReportList(
      Container& parent, const UnitDesign& design, const std::vector<ReportColumn>& columns) = 0;
  virtual std::unique_ptr<WebView> createWebView(Container& parent, const UnitDesign& design) = 0;
  virtual std::unique_ptr<MediaPlayer> createMediaPlayer(Container& parent,
                                                         const UnitDesign& design) = 0;

  // Non-visual units.
  virtual std::unique_ptr<Timer> createTimer() = 0;
  // A file dialog that belongs to a window; kind Open, the given filter, empty file name.
  virtual std::unique_ptr<FileDialog> createFileDialog(Window& owner, const std::string& filter,
                                                       const std::string& alternateFilter) = 0;
  // design is the menu's top-level item; its children are what pops up.
  virtual std::unique_ptr<Menu> createMenu(Window& owner, const MenuDesign& design) = 0;

  // Services.
  virtual Screen& screen() = 0;
  virtual Tray& tray() = 0;
  virtual MessageBox& messageBox() = 0;
  virtual Files& files() = 0;
  virtual Codec& codec() = 0;
  virtual Shell& shell() = 0;

  // Runs the main loop until quit(); answers quit's code.
  virtual int run() = 0;
  // Ends the main loop at once; run() returns code. Asked while a dialog or message box runs
  // its own loop, it ends the process at once with code instead (nothing is left half
  // written between handlers).
  virtual void quit(int code) = 0;
};

}  // namespace zelmora::platform
