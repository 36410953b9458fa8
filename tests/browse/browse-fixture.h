#pragma once
// A viewer on the headless toolkit with the real binding table, its window covering a
// 1024 by 768 screen, and short names for the units the browsing tests look at.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "app/viewer-state.h"
#include "tests/fake/fake-toolkit.h"

namespace zelmora::testing {

// The screen the tests run on.
inline constexpr int W = 1024;
inline constexpr int H = 768;

class BrowseTest : public ::testing::Test {
 public:
  BrowseTest() {
    bind(v);
    tk.screenFake.w = W;
    tk.screenFake.h = H;
    tk.screenFake.at = {500, 400};
    // Where the start-up puts it; this raises sizeChanged, as on screen.
    v.main.window->move({0, 0, W, H});
  }

  // The user.
  void pointerAt(int x, int y) { tk.screenFake.at = {x, y}; }
  void tick(int n = 1) { fake::as<fake::Timer>(v.main.时钟1).fire(n); }
  void choose(const char* caption) { ASSERT_TRUE(menu().choose(caption)) << caption; }
  void click(const std::unique_ptr<platform::Button>& button) { button->clicked.raise(); }

  bool checked(const char* caption) { return menu().item(caption)->checked(); }
  fake::Menu& menu() { return dynamic_cast<fake::Menu&>(*v.main.菜单); }
  fake::WebView& mainView() { return fake::as<fake::WebView>(v.main.超文本浏览框1); }
  fake::WebView& favoritesView() { return fake::as<fake::WebView>(v.main.收藏夹浏览框); }
  fake::EditBox& box() { return fake::as<fake::EditBox>(v.main.搜索框); }
  fake::FileDialog& dialog() { return dynamic_cast<fake::FileDialog&>(*v.main.通用对话框1); }
  bool toolbarShown() { return v.main.图片框1->visible(); }
  std::string& countdown() { return v.values.hideCountdown; }

  // Every unit the tick routine and the toggles may touch.
  std::vector<platform::Unit*> laidOutUnits() {
    const MainWindow& m = v.main;
    return {m.图片框1.get(), m.图形按钮1.get(), m.超文本浏览框1.get(), m.收藏夹浏览框.get(),
            m.超级1.get(),   m.超级2.get(),     m.超级3.get(),         m.超级4.get(),
            m.超级5.get(),   m.驱动器框2.get()};
  }
  // The panel's row, in the order the layouts move it.
  std::vector<platform::Unit*> panelRow() {
    const MainWindow& m = v.main;
    return {m.超级1.get(), m.超级2.get(), m.超级3.get(),
            m.超级4.get(), m.超级5.get(), m.驱动器框2.get()};
  }

  fake::Toolkit tk;
  Viewer v{tk};
};

// Counts of what the fake units were asked to change, summed over some units.
struct Changes {
  int moves = 0;
  int visibility = 0;
  int moveCalls = 0;
  bool operator==(const Changes&) const = default;
};

Changes changesOf(const std::vector<platform::Unit*>& units);

}  // namespace zelmora::testing

namespace zelmora::platform {
// So a failing rect comparison names the rects.
std::ostream& operator<<(std::ostream& out, const Rect& r);
}  // namespace zelmora::platform
