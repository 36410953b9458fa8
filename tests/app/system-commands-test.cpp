// The menu button, the tools, the session commands, the window commands and the about
// message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/system-commands.h"
#include "tests/app/viewer-fixture.h"

namespace zelmora::testing {
namespace {

using Argv = std::vector<std::string>;
using platform::Shell;

// Chooses menu items by their visible text and checks what the fake shell, message box, tray and
// window recorded as a result. The tests on this fixture begin with the viewer bound and its main
// window shown, and read counters and lists that keep growing until a test clears them. Tests that
// need a separate machine for each row build their own toolkit and viewer inside the loop instead.
// Expected values are spelled out in tables, so a change to a menu text, program list or message
// has to be repeated here.
class SystemCommandsTest : public ViewerTest {
 protected:
  // The base constructor has already bound the handlers, so showing the window here runs the
  // start-up sequence before the test body begins.
  SystemCommandsTest() { start(); }

  // The path stored here is what later shows up as the first argument of a started command:
  // install("gedit") leads to {"/usr/bin/gedit"}.
  void install(const std::string& name) { tk.shellFake.installed[name] = "/usr/bin/" + name; }

  // Nothing ran, nothing ended, nothing showed.
  void expectNothingHappened() {
    EXPECT_TRUE(tk.shellFake.started.empty());
    EXPECT_TRUE(tk.shellFake.sessionEnds.empty());
    EXPECT_TRUE(tk.messageBoxFake.messages.empty());
    EXPECT_EQ(menu().popups, 0);
    EXPECT_TRUE(v.main.window->visible());
    EXPECT_FALSE(window().minimized);
  }
};

TEST_F(SystemCommandsTest, MenuButtonOpensTheMenuAtThePointer) {
  auto& button = fake::as<fake::ImageButton>(v.main.图形按钮1);
  // The popup count is cumulative, so a left click brings it to 1 and the right press below to 2;
  // held modifier keys must not stop the second one.
  button.clicked.raise();
  EXPECT_EQ(menu().popups, 1);
  button.rightButtonDown.raise(3, 4, platform::kShift | platform::kControl);
  EXPECT_EQ(menu().popups, 2);
  EXPECT_TRUE(v.main.window->visible());
}

// One machine per row: the only program installed, and what the item runs there.
struct ToolCase {
  const char* item;
  const char* installed;
  // The complete command: the installed path first, then any arguments. The same program can serve
  // two items with different arguments, as gnome-control-center does with "display" and "sound".
  Argv runs;
};

const std::vector<ToolCase>& toolCases() {
  // Built on the first call and then shared, so callers may hold references to the rows.
  static const std::vector<ToolCase> cases{
      {"显示器", "gnome-control-center", {"/usr/bin/gnome-control-center", "display"}},
      {"显示器", "xfce4-display-settings", {"/usr/bin/xfce4-display-settings"}},
      {"显示器", "systemsettings", {"/usr/bin/systemsettings", "kcm_kscreen"}},
      {"显示器", "arandr", {"/usr/bin/arandr"}},
      {"显示器", "lxrandr", {"/usr/bin/lxrandr"}},
      {"计算器", "gnome-calculator", {"/usr/bin/gnome-calculator"}},
      {"计算器", "galculator", {"/usr/bin/galculator"}},
      {"计算器", "kcalc", {"/usr/bin/kcalc"}},
      {"计算器", "mate-calc", {"/usr/bin/mate-calc"}},
      {"计算器", "xcalc", {"/usr/bin/xcalc"}},
      {"记事本", "gnome-text-editor", {"/usr/bin/gnome-text-editor"}},
      {"记事本", "gedit", {"/usr/bin/gedit"}},
      {"记事本", "mousepad", {"/usr/bin/mousepad"}},
      {"记事本", "kate", {"/usr/bin/kate"}},
      {"记事本", "pluma", {"/usr/bin/pluma"}},
      {"记事本", "xed", {"/usr/bin/xed"}},
      {"记事本", "leafpad", {"/usr/bin/leafpad"}},
      {"音量控制", "pavucontrol", {"/usr/bin/pavucontrol"}},
      {"音量控制", "gnome-control-center", {"/usr/bin/gnome-control-center", "sound"}},
      {"音量控制", "xfce4-mixer", {"/usr/bin/xfce4-mixer"}},
      {"音量控制", "mate-volume-control", {"/usr/bin/mate-volume-control"}},
  };
  return cases;
}

// Every row gets a new toolkit, because a program left installed by an earlier row could be picked
// in place of the one under test.
TEST(ToolCommands, EachItemRunsItsProgramOnAMachineThatHasIt) {
  for (const ToolCase& c : toolCases()) {
    SCOPED_TRACE(std::string(c.item) + " with " + c.installed);
    // Declaration order matters: the viewer is built on the toolkit and must be destroyed before
    // it, and the working directory has to be switched before either exists and restored after
    // both are gone.
    WorkingDirectory dir;
    fake::Toolkit kit;
    Viewer viewer(kit);
    // Binding comes before showing, since the created handler that runs the start-up sequence must
    // already be attached.
    bind(viewer);
    viewer.main.window->setVisible(true);
    kit.shellFake.installed[c.installed] = std::string("/usr/bin/") + c.installed;

    auto& menu = fake::as<fake::Menu>(viewer.main.菜单);
    ASSERT_TRUE(menu.choose(c.item));
    // A fatal check, because the next line indexes the list.
    ASSERT_EQ(kit.shellFake.started.size(), 1u);
    EXPECT_EQ(kit.shellFake.started[0], c.runs);
    // Each choice is a new process, whether or not the first still runs.
    ASSERT_TRUE(menu.choose(c.item));
    ASSERT_EQ(kit.shellFake.started.size(), 2u);
    EXPECT_EQ(kit.shellFake.started[1], c.runs);
    EXPECT_TRUE(kit.shellFake.sessionEnds.empty());
    EXPECT_TRUE(kit.messageBoxFake.messages.empty());
  }
}

TEST_F(SystemCommandsTest, FirstProgramOfTheListWinsWhenSeveralAreInstalled) {
  // Neither installation order nor the alphabet may decide. galculator is installed after xcalc
  // and kcalc yet wins, and xfce4-display-settings beats lxrandr although it sorts later.
  for (const char* name : {"xcalc", "kcalc", "galculator", "leafpad", "gedit", "lxrandr",
                           "xfce4-display-settings", "mate-volume-control", "pavucontrol"}) {
    install(name);
  }
  ASSERT_TRUE(menu().choose("计算器"));
  ASSERT_TRUE(menu().choose("记事本"));
  ASSERT_TRUE(menu().choose("显示器"));
  ASSERT_TRUE(menu().choose("音量控制"));
  // Comparing the whole list also proves that each choice started exactly one program, in the
  // order chosen.
  EXPECT_EQ(tk.shellFake.started, (std::vector<Argv>{{"/usr/bin/galculator"},
                                                     {"/usr/bin/gedit"},
                                                     {"/usr/bin/xfce4-display-settings"},
                                                     {"/usr/bin/pavucontrol"}}));
}

TEST_F(SystemCommandsTest, NoProgramInstalledABoxNamesTheTool) {
  install("firefox");  // installed, but no stand-in for any tool
  struct Case {
    const char* item;
    // The candidates as the box words them, with 或 before the last name.
    const char* programs;
  };
  const Case cases[] = {
      {"显示器", "gnome-control-center、xfce4-display-settings、systemsettings、arandr 或 lxrandr"},
      {"计算器", "gnome-calculator、galculator、kcalc、mate-calc 或 xcalc"},
      {"记事本", "gnome-text-editor、gedit、mousepad、kate、pluma、xed 或 leafpad"},
      {"音量控制", "pavucontrol、gnome-control-center、xfce4-mixer 或 mate-volume-control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Cleared so that the count of one below belongs to this row alone. The started list is not
    // cleared, as it must stay empty through all rows.
    tk.messageBoxFake.messages.clear();
    ASSERT_TRUE(menu().choose(c.item));
    EXPECT_TRUE(tk.shellFake.started.empty());
    ASSERT_EQ(tk.messageBoxFake.messages.size(), 1u);
    const auto& box = tk.messageBoxFake.messages[0];
    EXPECT_EQ(box.title, c.item);
    EXPECT_EQ(box.text, std::string("找不到可以用作“") + c.item +
                            "”的程序。安装以下任何一个后就可以使用：" + c.programs + "。");
    EXPECT_TRUE(v.main.window->visible());
  }
}

TEST_F(SystemCommandsTest, SessionCommandsAskAtOnce) {
  struct Case {
    const char* item;
    Shell::SessionEnd how;
  };
  const Case cases[] = {
      {"注销计算机", Shell::SessionEnd::LogOff},
      {"重启计算机", Shell::SessionEnd::Restart},
      {"关闭计算机", Shell::SessionEnd::PowerOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    tk.shellFake.sessionEnds.clear();
    ASSERT_TRUE(menu().choose(c.item));
    // Exactly one request per choice, and no message box comes with it, so nothing asks for
    // confirmation first.
    EXPECT_EQ(tk.shellFake.sessionEnds, std::vector<Shell::SessionEnd>{c.how});
    EXPECT_TRUE(tk.shellFake.started.empty());
    EXPECT_TRUE(tk.messageBoxFake.messages.empty());
    // Asking for the session to end does not end the viewer itself: the tray icon stays and no
    // quit code is set.
    EXPECT_TRUE(tk.trayFake.shown());
    EXPECT_FALSE(tk.quitCode.has_value());
  }
}

TEST_F(SystemCommandsTest, HideWindowToggles) {
  ASSERT_TRUE(menu().choose("隐藏窗体"));
  EXPECT_FALSE(v.main.window->visible());
  EXPECT_TRUE(tk.trayFake.shown());
  // Back through the tray's left click...
  tk.tray().event.raise(platform::TrayAction::LeftClick);
  EXPECT_TRUE(v.main.window->visible());
  // ...or through the item again, from the menu the tray's right click opens.
  ASSERT_TRUE(menu().choose("隐藏窗体"));
  EXPECT_FALSE(v.main.window->visible());
  tk.tray().event.raise(platform::TrayAction::RightClick);
  // Still 1 after two earlier choices, because choosing an item directly does not count as a
  // popup; only the right click does.
  EXPECT_EQ(menu().popups, 1);
  ASSERT_TRUE(menu().choose("隐藏窗体"));
  EXPECT_TRUE(v.main.window->visible());
  // Hiding and showing reuse one window. A second creation would raise the created handler, and
  // with it the start-up sequence, again.
  EXPECT_EQ(window().createdCount, 1);
}

TEST_F(SystemCommandsTest, MinimizeChangesNothingElse) {
  const platform::Rect before = v.main.window->rect();
  ASSERT_TRUE(menu().choose("最小化窗口"));
  EXPECT_TRUE(window().minimized);
  // Minimized and hidden are separate states: a minimized window still reports itself visible.
  EXPECT_TRUE(v.main.window->visible());
  EXPECT_FALSE(v.main.window->keepAbove());
  EXPECT_EQ(v.main.window->rect(), before);
}

TEST_F(SystemCommandsTest, AlwaysOnTopMarkAndStateTogether) {
  // The pointer is held across both choices, so this relies on the menu keeping the same item
  // object while its mark changes.
  platform::MenuItem* item = menu().item("窗口总在前");
  ASSERT_NE(item, nullptr);
  ASSERT_FALSE(item->checked());
  ASSERT_FALSE(v.main.window->keepAbove());
  ASSERT_TRUE(menu().choose("窗口总在前"));
  EXPECT_TRUE(item->checked());
  EXPECT_TRUE(v.main.window->keepAbove());
  ASSERT_TRUE(menu().choose("窗口总在前"));
  EXPECT_FALSE(item->checked());
  EXPECT_FALSE(v.main.window->keepAbove());
  // The other check marks are not touched.
  EXPECT_TRUE(menu().item("工具栏")->checked());
  EXPECT_FALSE(menu().item("菜单可透明")->checked());
}

TEST_F(SystemCommandsTest, AlwaysOnTopSaysOnceWhenTheDesktopCannotKeepAbove) {
  struct Case {
    const char* name;
    bool honoured;
    std::size_t messagesAfterFourChoices;
  };
  for (const Case& c : {Case{"desktop keeps windows above", true, 0},
                        Case{"desktop ignores the request", false, 1}}) {
    SCOPED_TRACE(c.name);
    WorkingDirectory dir;
    fake::Toolkit kit;
    Viewer viewer(kit);
    bind(viewer);
    viewer.main.window->setVisible(true);
    fake::as<fake::Window>(viewer.main.window).honoursKeepAbove = c.honoured;
    // Drops anything shown during start-up, so the count covers the four choices only.
    kit.messageBoxFake.messages.clear();
    auto& menu = fake::as<fake::Menu>(viewer.main.菜单);
    // The choices go on, off, on, off. The request is therefore made twice, yet an ignoring
    // desktop may produce only one message, and the mark ends unchecked.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(menu.choose("窗口总在前"));
    ASSERT_EQ(kit.messageBoxFake.messages.size(), c.messagesAfterFourChoices);
    // The mark and the request follow the choices all the same.
    EXPECT_FALSE(menu.item("窗口总在前")->checked());
    if (!kit.messageBoxFake.messages.empty()) {
      EXPECT_EQ(kit.messageBoxFake.messages[0].text, kNoKeepAboveText);
      EXPECT_EQ(kit.messageBoxFake.messages[0].title, "窗口总在前");
    }
  }
}

// Gives one more piece than there are separators: "a\r\n\r\nb" becomes "a", "" and "b", and empty
// text gives one empty line. A lone CR or LF stays inside its piece, where the caller can detect
// it.
std::vector<std::string> splitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = text.find("\r\n", from);
    if (at == std::string::npos) {
      lines.push_back(text.substr(from));
      return lines;
    }
    lines.push_back(text.substr(from, at - from));
    // Steps over both bytes of the separator. This may land exactly at the end of the text, where
    // substr still validly returns an empty string.
    from = at + 2;
  }
}

TEST_F(SystemCommandsTest, AboutMessage) {
  ASSERT_TRUE(menu().choose("关于·说明"));
  ASSERT_EQ(tk.messageBoxFake.messages.size(), 1u);
  // A copy, since the second choice below appends to the list and could move its elements while
  // this one is still needed.
  const fake::MessageBox::Message message = tk.messageBoxFake.messages[0];
  EXPECT_EQ(message.title, "关于·说明");
  EXPECT_EQ(message.icon, platform::MessageBox::Icon::None);

  const std::string example = "http://www.example.com/1.swf";
  // Commas separate the lines; neighbouring literals without one join into a single line. Leading
  // and trailing spaces count in the comparison.
  const std::vector<std::string> expected{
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
      "③ 如果是网络文件，例如：http://www.example.com/1.swf",
      "",
      "1.txt文件内的地址就写：",
      "",
      "http://www.example.com/1.swf",
  };
  // Catches a comma lost from the table, which would silently merge two lines.
  ASSERT_EQ(expected.size(), 30u);
  // The Chinese text takes full-width punctuation; ASCII stays in names and the address.
  for (const char* halfWidth : {",", ";", "(", ")"}) {
    SCOPED_TRACE(halfWidth);
    // Checks the table, and the comparison below carries the result over to the message.
    for (const std::string& line : expected) EXPECT_EQ(line.find(halfWidth), std::string::npos);
  }
  const std::vector<std::string> lines = splitCrLf(message.text);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(lines[i], expected[i]);
    // CR LF only between lines: no stray CR or LF inside one.
    EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos);
  }
  // Thirty lines mean at least 29 separators of two bytes, so the text is long enough for this
  // substr.
  EXPECT_NE(message.text.substr(message.text.size() - 2), "\r\n");
  // Showing it again shows the same text again.
  ASSERT_TRUE(menu().choose("关于·说明"));
  ASSERT_EQ(tk.messageBoxFake.messages.size(), 2u);
  EXPECT_EQ(tk.messageBoxFake.messages[1].text, message.text);
  EXPECT_TRUE(tk.shellFake.started.empty());
}

}  // namespace
}  // namespace zelmora::testing
