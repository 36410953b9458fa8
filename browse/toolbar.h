#pragma once
// The auto-hiding toolbar and the hiding menu button, both driven by 时钟1 through the
// shared countdown hideCountdown, and the window's size rule.

#include <string>

#include "browse/view.h"
#include "platform/timer.h"

namespace zelmora::browse {

// Width and height of the top band (pointer's screen y below it shows the toolbar) and of the
// corner zone (x and y below it show the menu button).
inline constexpr int kTopBand = 30;
// Ticks the countdown is set to while the pointer is in the band or the corner.
inline constexpr long long kCountdownFull = 300;

// 时钟1 tick. With "菜单可透明" checked: decrement the countdown; pointer in the corner zone
// shows 图形按钮1 and sets "300", else a countdown below 2 hides it and sets "0". Then with
// "工具栏" checked: decrement again; pointer (read afresh) in the top band, or the keyboard
// focus in the address box 搜索框, applies the shown layout and sets "300", else a countdown
// below 2 applies the hidden layout and sets "0".
void onTimer1Tick(View& view);

// What a 时钟1 tick writes: the countdown, the toolbar's and the menu button's visibility and
// the geometry the layouts set. Equal before and after a tick: the tick changed nothing.
struct TickState {
  std::string countdown;
  bool toolbarShown = false;
  bool menuButtonShown = false;
  platform::Rect mainView;
  platform::Rect favoritesView;
  int rowTop = 0;
  bool operator==(const TickState&) const = default;
};
TickState tickState(const View& view);

// 时钟1 tick that sleeps while it cannot change anything: runs onTimer1Tick; when that changed
// nothing and the pointer can move only by an event the program sees, stops timer (时钟1) until
// the next event, after which it ticks at once and runs again at its period. The ticks that
// change something come as often as before, so every count of ticks stays the same.
void onTimer1TickOrSleep(View& view, platform::Timer& timer);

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
