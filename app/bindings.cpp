#include "app/bindings.h"

// Handlers of each subsystem.

namespace zelmora {

void bind(Viewer& v) {
  MainWindow& m = v.main;
  (void)m;

  // Application shell: start-up, close request, tray, menu button, window and system commands.

  // Browsing: toolbar, browser commands and address box, favorites panel.

  // Search: category box and search button.

  // Music: playlist, its file, playback and the panel.
}

}  // namespace zelmora
