#pragma once
// The one binding table: every event the program handles meets its handler here.

#include "app/viewer-state.h"

namespace zelmora {

// Binds every event of the main window's units and menus to its handler.
void bind(Viewer& viewer);

}  // namespace zelmora
