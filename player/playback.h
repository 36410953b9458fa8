#pragma once
// Playback from the playlist: the row the user starts, "循环播放", the watch timer that moves
// on when the player has stopped, and the panel's show and hide.

#include "platform/services.h"
#include "platform/timer.h"
#include "player/view.h"

namespace zelmora::player {

// 超级列表框1 row activated: the selected row's title (empty with no row) becomes 播放器1's URL.
void playSelectedRow(View& view);

// 单选框1 "循环播放": a paused or stopped player plays again; otherwise nothing.
void resumePlayback(View& view);

// 时钟2 tick: while 播放器1 reports exactly "已停止", selects the row above the selected one
// (row 0 wraps to the last; no selection gives -2, which selects nothing) and plays its title
// (the empty text when no row is selected).
void stepOnStop(View& view);

// 时钟2 tick that sleeps while it cannot do anything: runs stepOnStop; then, unless the player
// reports "已停止" and the tick moved something, stops timer (时钟2) until the player's status
// changes or, for a tick that changed nothing, until the next event the program handles
// (rows added, a row chosen). wakeTimer2 runs it again at its period.
void onTimer2TickOrSleep(View& view, platform::Timer& timer, platform::Screen& screen);
// 播放器1's status changed, or an event came after a tick that changed nothing: a sleeping
// 时钟2 runs again (its next tick one period later, as a running one's would be at most).
void wakeTimer2(View& view, platform::Timer& timer);

// 全部删除按钮1 "隐藏": hides 图片框2. The player and the timer go on.
void hideMusicPanel(View& view);
// 音乐 and the menu item "音乐": hides a visible 图片框2, shows a hidden one.
void toggleMusicPanel(View& view);

}  // namespace zelmora::player
