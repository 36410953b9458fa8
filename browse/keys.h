#pragma once
// The keys browsers have, on the main window: they act when the focused control did not take
// the key (a text field keeps Backspace, a page or a movie the keys it handles).

#include <optional>

#include "browse/view.h"

namespace zelmora::browse {

enum class KeyAction { Refresh, Stop, Back, Forward, Address, ZoomIn, ZoomOut, ZoomReset, Find };

// The action of a key with exactly these modifiers; nullopt for any other key:
// F5 and Ctrl+R refresh; Escape stops; Alt+Left and Backspace go back, Alt+Right forward;
// Ctrl+L goes to the address box; Ctrl+plus (Shift allowed, as "+" needs it on many
// keyboards), Ctrl+minus and Ctrl+0 zoom; Ctrl+F finds.
std::optional<KeyAction> keyActionOf(unsigned keyCode, unsigned modifiers);

// Main window key down: runs the key's action and swallows it (true); any other key passes
// (false). Browser commands, zoom and find act on the favorites view while it has the focus,
// else on the main view. The address box: with "工具栏" checked the toolbar shows in the shown
// layout with a full countdown, as the top band would show it, and the box gets the focus with
// its whole text selected; with "工具栏" unchecked (the user turned the toolbar off) the key
// does nothing.
bool onMainWindowKeyDown(View& view, unsigned keyCode, unsigned modifiers);

}  // namespace zelmora::browse
