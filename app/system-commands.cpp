/*
 * Carries out the popup menu's commands and the menu button's clicks: desktop tools, session end,
 * window state and the about text. Constant tables pair a menu caption with candidate programs;
 * bind walks them through toolItems and ties each entry's menu item to startTool. The handlers
 * reach the desktop through the Viewer's toolkit and window. What outlasts a call is the check
 * mark of 窗口总在前 and the viewer's flag that its refusal was shown.
 */
#include "app/system-commands.h"

#include <array>
#include <vector>

#include "app/startup.h"

namespace zelmora {
namespace {

// Linux stand-ins for the Windows display settings, calculator, notepad and volume control,
// covering GNOME, Xfce, KDE, MATE, Cinnamon, LXDE and bare X.
constexpr std::array<ToolCandidate, 5> kDisplay{{
    {"gnome-control-center", "display"},
    {"xfce4-display-settings", ""},
    {"systemsettings", "kcm_kscreen"},
    {"arandr", ""},
    {"lxrandr", ""},
}};
constexpr std::array<ToolCandidate, 5> kCalculator{{
    {"gnome-calculator", ""},
    {"galculator", ""},
    {"kcalc", ""},
    {"mate-calc", ""},
    {"xcalc", ""},
}};
constexpr std::array<ToolCandidate, 7> kEditor{{
    {"gnome-text-editor", ""},
    {"gedit", ""},
    {"mousepad", ""},
    {"kate", ""},
    {"pluma", ""},
    {"xed", ""},
    {"leafpad", ""},
}};
constexpr std::array<ToolCandidate, 4> kVolume{{
    {"pavucontrol", ""},
    {"gnome-control-center", "sound"},
    {"xfce4-mixer", ""},
    {"mate-volume-control", ""},
}};

// Each caption must match an item of 菜单 exactly, or menuItem throws while bind runs. The click
// closures keep references to these entries, and the entries hold spans over the arrays above, so
// all of them need static storage.
constexpr std::array<ToolItem, 4> kTools{{
    {"显示器", kDisplay},
    {"计算器", kCalculator},
    {"记事本", kEditor},
    {"音量控制", kVolume},
}};

// Where the about message shows how a network address is written.
constexpr std::string_view kExampleAddress = "http://www.example.com/1.swf";

}  // namespace

std::span<const ToolItem> toolItems() { return kTools; }

void startTool(Viewer& v, const ToolItem& tool) {
  platform::Shell& shell = v.toolkit.shell();
  for (const ToolCandidate& c : tool.candidates) {
    std::string path = shell.findProgram(std::string(c.program));
    // An empty path means this candidate was not found, so the next one in order is tried.
    if (path.empty()) continue;
    // The full path found, so the program that runs is the one looked up.
    std::vector<std::string> argv{path};
    if (!c.argument.empty()) argv.emplace_back(c.argument);
    shell.startDetached(argv);
    return;
  }
  // Nothing to start: say which tool is missing and what would stand in for it.
  std::string names;
  for (std::size_t i = 0; i < tool.candidates.size(); ++i) {
    // The last name is joined with 或 and the earlier ones with 、, so the volume tool reads
    // "pavucontrol、gnome-control-center、xfce4-mixer 或 mate-volume-control".
    if (i > 0) names += i + 1 == tool.candidates.size() ? " 或 " : "、";
    names += tool.candidates[i].program;
  }
  v.toolkit.messageBox().show("找不到可以用作“" + std::string(tool.caption) +
                                  "”的程序。安装以下任何一个后就可以使用：" + names + "。",
                              std::string(tool.caption), platform::MessageBox::Icon::None);
}

std::string aboutText() {
  const std::string example(kExampleAddress);
  // The size must follow the entries: a larger one would add empty lines at the end. Neighbouring
  // literals with no comma between them form a single line.
  const std::array<std::string, 30> lines{
      "一般浏览器在浏览全屏FLASH动画录像教程时，无法完全全屏浏览，而专业播放工具耗用资源大等缺点；",
      "",
      "Zelmora：",
      "",
      "  "
      "可用来浏览全屏FLASH动画录像教程，全屏图片等（内置集成有强大的搜索工具，可方便实现全能网页搜"
      "索）"
      "。",
      "还有就是Zelmora是一个只需将安装目录内的文件，打包就可在其他电脑上随意运行的工具，"
      "你可用它来与你作的全屏FLASH动画录像教程同时发布。"
      "这样用户就可通过本工具方便的浏览你的全屏FLASH动画录像教程了，",
      "",
      "实现方法：",
      "",
      "  修改安装目录内的1.txt文件内的地址即可。比如：",
      "",
      "你可先将一个swf格式的文件或者文件夹复制到安装目录内，然后修改1.txt文件内的地址，"
      "再打包压缩即可发布，修改1.txt文件方法如下：",
      "",
      "① 如果是单文件，例如：动画.swf  ",
      "",
      "1.txt文件内的地址就写：",
      "",
      "\\动画.swf",
      "",
      "② 如果是文件夹，例如：文件夹\\动画.swf ",
      "",
      "1.txt文件内的地址就写：",
      "",
      "\\文件夹\\动画.swf ",
      "",
      "③ 如果是网络文件，例如：" + example,
      "",
      "1.txt文件内的地址就写：",
      "",
      example,
  };
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

void on图形按钮1Clicked(Viewer& v) { v.main.菜单->popupAtPointer(); }

void on图形按钮1RightButtonDown(Viewer& v, int, int, unsigned) { v.main.菜单->popupAtPointer(); }

void on注销计算机Clicked(Viewer& v) {
  v.toolkit.shell().endSession(platform::Shell::SessionEnd::LogOff);
}

void on重启计算机Clicked(Viewer& v) {
  v.toolkit.shell().endSession(platform::Shell::SessionEnd::Restart);
}

void on关闭计算机Clicked(Viewer& v) {
  v.toolkit.shell().endSession(platform::Shell::SessionEnd::PowerOff);
}

// The menu also opens from the tray icon while the window is hidden; the same command then shows
// it again.
void on隐藏窗体Clicked(Viewer& v) { toggleMainWindow(v); }

void on最小化窗口Clicked(Viewer& v) { v.main.window->minimize(); }

void on关于说明Clicked(Viewer& v) {
  v.toolkit.messageBox().show(aboutText(), kAboutTitle, platform::MessageBox::Icon::None);
}

void on窗口总在前Clicked(Viewer& v) {
  platform::MenuItem* item = v.main.菜单->item("窗口总在前");
  if (!item) return;
  // The check mark itself holds the current state, so each click applies its opposite to both the
  // item and the window.
  const bool above = !item->checked();
  item->setChecked(above);
  v.main.window->setKeepAbove(above);
  // A desktop that ignores the request would leave the check mark lying; say so once.
  if (above && !v.main.window->canKeepAbove() && !v.keepAboveRefusalShown) {
    v.keepAboveRefusalShown = true;
    v.toolkit.messageBox().show(kNoKeepAboveText, "窗口总在前", platform::MessageBox::Icon::None);
  }
}

}  // namespace zelmora
