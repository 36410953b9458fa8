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
  int next = selected == 0 ? list.rowCount() - 1 : selected - 1;
  list.setSelection(next);
  player.setURL(list.title(list.selection()));
}

void hideMusicPanel(View& v) { v.图片框2.setVisible(false); }

void toggleMusicPanel(View& v) {
  platform::Panel& panel = v.图片框2;
  panel.setVisible(!panel.visible());
}

}  // namespace zelmora::player
