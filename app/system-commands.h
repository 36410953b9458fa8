#pragma once
// The menu button and the popup menu's tools, session and window commands, and the about
// message.

#include <span>
#include <string>
#include <string_view>

#include "app/viewer-state.h"

namespace zelmora {

// One way to start a desktop tool: the program's name and at most one argument.
struct ToolCandidate {
  std::string_view program;
  std::string_view argument;  // empty: none
};

// The programs that stand in for a tool item, most wanted first; the first one installed runs.
struct ToolItem {
  std::string_view caption;
  std::span<const ToolCandidate> candidates;
};

// 显示器, 计算器, 记事本, 音量控制, in the menu's order.
std::span<const ToolItem> toolItems();

// Starts the first installed candidate of a tool item, detached; none installed: a message box
// titled with the item's caption names the tool and the programs that would do.
void startTool(Viewer& v, const ToolItem& tool);

// The about message's title and its 30 lines joined by CR LF.
inline constexpr const char* kAboutTitle = "关于·说明";
// Shown the first time 窗口总在前 is checked on a desktop that cannot keep a window above.
inline constexpr const char* kNoKeepAboveText =
    "这个桌面不允许程序让自己的窗口总在最前面，窗口将保持原样。";
std::string aboutText();

// 图形按钮1: clicked, and right button down (position and modifiers unused).
void on图形按钮1Clicked(Viewer& v);
void on图形按钮1RightButtonDown(Viewer& v, int x, int y, unsigned modifiers);

void on注销计算机Clicked(Viewer& v);
void on重启计算机Clicked(Viewer& v);
void on关闭计算机Clicked(Viewer& v);
// 隐藏窗体: toggleMainWindow.
void on隐藏窗体Clicked(Viewer& v);
void on最小化窗口Clicked(Viewer& v);
void on关于说明Clicked(Viewer& v);
void on窗口总在前Clicked(Viewer& v);

}  // namespace zelmora
