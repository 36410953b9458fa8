/*
 * Plays what the list's selection points at and stops the watch timer while ticking is pointless.
 * A tick runs onTimer2TickOrSleep, which steps through stepOnStop; wakeTimer2 later restores the
 * period kept in v.watchSleep.
 */
#include "player/playback.h"

namespace zelmora::player {

void playSelectedRow(View& v) {
  platform::ReportList& list = v.超级列表框1;
  v.播放器1.setURL(list.title(list.selection()));
}

void resumePlayback(View& v) {
  platform::MediaPlayer& player = v.播放器1;
  int state = player.playState();
  if (state != platform::kPlayStatePaused && state != platform::kPlayStateStopped) return;
  player.controls().play();
}

void stepOnStop(View& v) {
  platform::MediaPlayer& player = v.播放器1;
  if (player.status() != platform::kStatusStopped) return;
  platform::ReportList& list = v.超级列表框1;
  int selected = list.selection();
  // With five rows, row 3 leads to 2 and row 0 to 4.
  int next = selected == 0 ? list.rowCount() - 1 : selected - 1;
  list.setSelection(next);
  player.setURL(list.title(list.selection()));
}

void onTimer2TickOrSleep(View& v, platform::Timer& timer, platform::Screen& screen) {
  platform::MediaPlayer& player = v.播放器1;
  const int selection = v.超级列表框1.selection();
  const std::string url = player.URL();
  const bool stoppedBefore = player.status() == platform::kStatusStopped;
  stepOnStop(v);
  const bool stopped = player.status() == platform::kStatusStopped;
  const bool moved = v.超级列表框1.selection() != selection || player.URL() != url;
  // Ticking goes on after a step that left the player stopped, or when it stopped during this tick
  // and the next one must look again.
  if (stopped && (moved || !stoppedBefore)) return;
  // The period is saved before the interval becomes 0, or wakeTimer2 would have nothing to
  // restore.
  v.watchSleep = {true, timer.interval()};
  timer.setInterval(0);
  // Stopped with nothing to move to (no rows): only the user can change that.
  if (stopped) screen.callAfterNextEvent([&v, &timer] { wakeTimer2(v, timer); });
}

void wakeTimer2(View& v, platform::Timer& timer) {
  // Two sources can wake the timer; the second finds it awake and leaves its interval alone.
  if (!v.watchSleep.asleep) return;
  v.watchSleep.asleep = false;
  timer.setInterval(v.watchSleep.period);
}

void hideMusicPanel(View& v) { v.图片框2.setVisible(false); }

void toggleMusicPanel(View& v) {
  platform::Panel& panel = v.图片框2;
  panel.setVisible(!panel.visible());
}

}  // namespace zelmora::player
