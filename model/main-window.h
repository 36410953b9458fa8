#pragma once
// The catalogue of the main window: every unit by its catalogue name, built from its design in
// its initial state. No handler lives here; the binding table (app/bindings.cpp) connects events.

#include <functional>
#include <memory>

#include "platform/toolkit.h"

namespace zelmora {

// Members are declared parents first, so children are destroyed before their containers.
struct MainWindow {
  std::unique_ptr<platform::Window> window;

  std::unique_ptr<platform::WebView> 超文本浏览框1;
  std::unique_ptr<platform::ImageButton> 图形按钮1;
  std::unique_ptr<platform::Panel> 图片框1;  // the toolbar
  std::unique_ptr<platform::Panel> 图片框2;  // the music panel
  std::unique_ptr<platform::WebView> 收藏夹浏览框;
  std::unique_ptr<platform::Button> 超级5;
  std::unique_ptr<platform::Button> 超级2;
  std::unique_ptr<platform::Button> 超级1;
  std::unique_ptr<platform::DriveSelector> 驱动器框2;
  std::unique_ptr<platform::Button> 超级3;
  std::unique_ptr<platform::Button> 超级4;
  std::unique_ptr<platform::Timer> 时钟1;
  std::unique_ptr<platform::FileDialog> 通用对话框1;

  // In 图片框1.
  std::unique_ptr<platform::Button> 音乐;
  std::unique_ptr<platform::Button> 超级按钮1;
  std::unique_ptr<platform::Button> 超级按钮2;
  std::unique_ptr<platform::Button> 超级按钮3;
  std::unique_ptr<platform::Button> 超级按钮4;
  std::unique_ptr<platform::Button> 超级按钮5;
  std::unique_ptr<platform::Button> 超级按钮6;
  std::unique_ptr<platform::EditBox> 搜索框;
  std::unique_ptr<platform::TransparentLabel> 透明标签1;
  std::unique_ptr<platform::Button> 超级按钮8;
  std::unique_ptr<platform::ComboBox> 搜索分类组合框;
  std::unique_ptr<platform::ComboBox> 搜索商组合框;
  std::unique_ptr<platform::Button> 搜索按钮;
  std::unique_ptr<platform::DriveSelector> 驱动器框1;

  // In 图片框2. The catalogue names are fixed, even where they mislead: 删除表项按钮1 is the
  // "打开列表" button and 全部删除按钮1 the "隐藏" button.
  std::unique_ptr<platform::MediaPlayer> 播放器1;
  std::unique_ptr<platform::Button> 按钮2;  // "添加"
  std::unique_ptr<platform::Button> 删除表项按钮;
  std::unique_ptr<platform::Button> 删除表项按钮1;  // "打开列表"
  std::unique_ptr<platform::Button> 全部删除按钮;
  std::unique_ptr<platform::Button> 全部删除按钮1;  // "隐藏"
  std::unique_ptr<platform::RadioButton> 单选框1;
  std::unique_ptr<platform::ReportList> 超级列表框1;
  std::unique_ptr<platform::Button> 超级按钮7;  // lies over the list's header row
  std::unique_ptr<platform::Timer> 时钟2;
  std::unique_ptr<platform::FileDialog> 通用对话框2;

  // Popup menus; items are found by caption.
  std::unique_ptr<platform::Menu> 菜单;
  std::unique_ptr<platform::Menu> 添加;
};

// Creates the main window and all its units in their initial state (window not yet shown;
// no event bound). mainViewMade, when given, is called with 超文本浏览框1 as soon as it exists,
// before any other unit is made.
MainWindow createMainWindow(platform::Toolkit& toolkit,
                            const std::function<void(platform::WebView&)>& mainViewMade = {});

}  // namespace zelmora
