#pragma once
// The auto-hiding toolbar and the hiding menu button, both driven by 时钟1 through the
// shared countdown hideCountdown, and the window's size rule.

#include "browse/view.h"

namespace zelmora::browse {

// Width and height of the top band (pointer's screen y below it shows the toolbar) and of the
// corner zone (x and y below it show the menu button).
inline constexpr int kTopBand = 30;
// Ticks the countdown is set to while the pointer is in the band or the corner.
inline constexpr long long kCountdownFull = 300;

// 时钟1 tick. With "菜单可透明" checked: decrement the countdown; pointer in the corner zone
// shows 图形按钮1 and sets "300", else a countdown below 2 hides it and sets "0". Then with
// "工具栏" checked: decrement again; pointer (read afresh) in the top band applies the shown
// layout and sets "300", else a countdown below 2 applies the hidden layout and sets "0".
void onTimer1Tick(View& view);

// Menu item "工具栏". Checked: uncheck, hide the toolbar, main view 0,0,W,H, favorites view
// 0,25,224,H-25, and a visible favorites view closes the panel (then view 0,36,224,H-36).
// Unchecked: shown layout, check, show the toolbar. The countdown is not touched.
void onToolbarItem(View& view);

// Menu item "菜单可透明": flips the check mark and gives 图形按钮1 the visibility the mark had
// before, so turning it on hides the button at once and turning it off shows it for good.
void onMenuButtonItem(View& view);

// Main window size changed: main view to 0,0,W-20,H; nothing else moves.
void onMainWindowSizeChanged(View& view);

}  // namespace zelmora::browse
