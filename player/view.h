#pragma once
// What the music panel's rules work on: its units, the "添加" menu, the "添加 URL" dialog's
// place, 通用对话框1 (shared with the file commands), the window whose title a save sets, the
// two playlist values and the services they call. The shell builds it.

#include <string>

#include "model/add-url-dialog.h"
#include "platform/codec.h"
#include "platform/controls.h"
#include "platform/file-dialog.h"
#include "platform/files.h"
#include "platform/media-player.h"
#include "platform/menu.h"
#include "platform/services.h"
#include "platform/window.h"

namespace zelmora::player {

struct View {
  platform::Files& files;
  platform::Codec& codec;
  platform::MessageBox& messageBox;

  platform::Window& window;
  platform::FileDialog& 通用对话框1;

  platform::Panel& 图片框2;
  platform::MediaPlayer& 播放器1;
  platform::ReportList& 超级列表框1;
  platform::Button& 超级按钮7;
  platform::FileDialog& 通用对话框2;
  platform::Menu& 添加;
  AddUrlDialogHolder& addUrl;

  std::string& playlistText;
  std::string& savedListFile;

  // 时钟2 sleeping while its tick can do nothing, and the period it runs at.
  struct WatchSleep {
    bool asleep = false;
    int period = 0;
  } watchSleep;
};

}  // namespace zelmora::player
