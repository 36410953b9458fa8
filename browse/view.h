#pragma once
// What the browsing rules work on: the units of the main window they read and change, the
// program-wide values they share, and the services they call. The shell builds it from the
// catalogue; units shared with other subsystems (the main view, 通用对话框1, 菜单, the window)
// are the same objects the others see.

#include <string>

#include "platform/controls.h"
#include "platform/file-dialog.h"
#include "platform/files.h"
#include "platform/menu.h"
#include "platform/services.h"
#include "platform/web-view.h"
#include "platform/window.h"

namespace zelmora::browse {

struct View {
  platform::Screen& screen;
  platform::Files& files;
  platform::MessageBox& messageBox;

  platform::Window& window;
  platform::WebView& 超文本浏览框1;
  platform::ImageButton& 图形按钮1;
  platform::Menu& 菜单;  // its "工具栏" and "菜单可透明" marks are the toolbar's settings
  platform::FileDialog& 通用对话框1;

  // The toolbar and the address box in it.
  platform::Panel& 图片框1;
  platform::Button& 超级按钮1;  // 后退
  platform::Button& 超级按钮2;  // 前进
  platform::EditBox& 搜索框;
  platform::TransparentLabel& 透明标签1;
  platform::DriveSelector& 驱动器框1;

  // The favorites panel.
  platform::WebView& 收藏夹浏览框;
  platform::Button& 超级1;
  platform::Button& 超级2;
  platform::Button& 超级3;
  platform::Button& 超级4;
  platform::Button& 超级5;
  platform::DriveSelector& 驱动器框2;

  std::string& openedFile;
  std::string& copyTarget;
  std::string& hideCountdown;
  const std::string& homePage;
};

}  // namespace zelmora::browse
