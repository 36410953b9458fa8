#pragma once
// The one binding table: every event the program handles meets its handler here.

#include <string_view>

#include "app/viewer-state.h"

namespace zelmora {

// Binds every event of the main window's units and menus to its handler.
void bind(Viewer& viewer);

// The item of menu with caption. A caption the menu's design lacks is a fault of the program,
// not of its input: it throws std::logic_error naming the caption, so a renamed item fails the
// first start instead of leaving its command unbound or crashing on a null item.
platform::MenuItem& menuItem(platform::Menu& menu, std::string_view caption);

}  // namespace zelmora
