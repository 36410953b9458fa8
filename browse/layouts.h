#pragma once
// The two layouts of the main window: toolbar shown and toolbar hidden. Both read W and H
// from the main window's current rect; both move the favorites panel's controls whether they
// are visible or not and never change their visibility. The toolbar itself is never moved.

#include "browse/view.h"

namespace zelmora::browse {

// Shows 图片框1; main view from top 26 (left and width kept); favorites view 0,36,224,H-38;
// the panel's row (超级1..5, 驱动器框2) at top 24.
void applyShownLayout(View& view);

// Hides 图片框1; main view 0,0,W,H; favorites view 0,18,224,H-18; the panel's row at top 2.
void applyHiddenLayout(View& view);

}  // namespace zelmora::browse
