#include "player/playback.h"

namespace zelmora::player {

void playSelectedRow(Viewer& v) {
  platform::ReportList& list = *v.main.超级列表框1;
  v.main.播放器1->setURL(list.title(list.selection()));
}

void resumePlayback(Viewer& v) {
  platform::MediaPlayer& player = *v.main.播放器1;
  int state = player.playState();
  if (state != platform::kPlayStatePaused && state != platform::kPlayStateStopped) return;
  player.controls().play();
}

void stepOnStop(Viewer& v) {
  platform::MediaPlayer& player = *v.main.播放器1;
  if (player.status() != platform::kStatusStopped) return;
  platform::ReportList& list = *v.main.超级列表框1;
  int selected = list.selection();
  int next = selected == 0 ? list.rowCount() - 1 : selected - 1;
  list.setSelection(next);
  player.setURL(list.title(list.selection()));
}

void hideMusicPanel(Viewer& v) { v.main.图片框2->setVisible(false); }

void toggleMusicPanel(Viewer& v) {
  platform::Panel& panel = *v.main.图片框2;
  panel.setVisible(!panel.visible());
}

}  // namespace zelmora::player
