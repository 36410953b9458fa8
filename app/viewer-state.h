#pragma once
// The viewer: the catalogue of both windows, the program-wide values, and the narrow view each
// subsystem works on, built over them.

#include "browse/view.h"
#include "model/add-url-dialog.h"
#include "model/main-window.h"
#include "model/values.h"
#include "platform/toolkit.h"
#include "player/view.h"
#include "search/hosts.h"
#include "search/view.h"

namespace zelmora {

// Everything the shell's handlers work on. The views refer to the units and values above, so
// the viewer is neither copied nor moved.
struct Viewer {
  // Creates the main window's units in their initial state (window not shown, no event bound)
  // and the views over them.
  explicit Viewer(platform::Toolkit& toolkit);
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  platform::Toolkit& toolkit;
  ProgramValues values;
  // Fixed for the viewer's life: the views refer to these units, so none may be replaced.
  const MainWindow main;
  AddUrlDialogHolder addUrl;  // empty while the dialog is closed
  // Host of each search service by role: the defaults, then the settings file's lines.
  search::Hosts searchHosts;
  // 窗口总在前 has told the user that this desktop cannot keep the window above.
  bool keepAboveRefusalShown = false;

  browse::View browseView;
  search::View searchView;
  player::View playerView;
};

}  // namespace zelmora
