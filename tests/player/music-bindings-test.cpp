// The program's own binding table reaches every music handler.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/bindings.h"
#include "app/viewer-state.h"
#include "tests/fake/fake-toolkit.h"

namespace zelmora {
namespace {

using Rows = std::vector<std::string>;

// Raises widget events on a Viewer wired by bind() and reads the effect from the fake widgets, so
// a missing or crossed binding shows up as a wrong result. The accessors cast the viewer's widgets
// to their fakes, which can answer dialogs, type text and fire timers. One test runs the address
// dialog once for each key. The other is a single long session in which each step starts from the
// rows, selection and player state left by the one before.
class MusicBindings : public testing::Test {
 protected:
  void SetUp() override {
    tk.filesFake.programDir = "/nonexistent-zelmora-folder";
    bind(v);
  }
  fake::ReportList& list() { return fake::as<fake::ReportList>(v.main.超级列表框1); }
  fake::MediaPlayer& player() { return fake::as<fake::MediaPlayer>(v.main.播放器1); }
  fake::Menu& addMenu() { return dynamic_cast<fake::Menu&>(*v.main.添加); }
  fake::Menu& menu() { return dynamic_cast<fake::Menu&>(*v.main.菜单); }
  fake::FileDialog& docDialog() { return fake::as<fake::FileDialog>(v.main.通用对话框1); }
  fake::FileDialog& audioDialog() { return fake::as<fake::FileDialog>(v.main.通用对话框2); }

  // The viewer keeps using the toolkit, so tk is declared first: it is built before v and
  // destroyed after it.
  fake::Toolkit tk;
  Viewer v{tk};
};

TEST_F(MusicBindings, TheAddUrlDialogTakesEnterAndEscapeAndStaysAboveTheMainWindow) {
  struct Case {
    const char* name;
    unsigned key;
    bool swallowed;
    bool open;  // the dialog afterwards
    Rows rows;
  } cases[] = {
      {"Enter is 确定", platform::kKeyEnter, true, false, {"http://127.0.0.1/r.mp3"}},
      {"Escape is 取消", platform::kKeyEscape, true, false, {}},
      {"another key is typing", 'a', false, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one viewer, so the list and the button go back to their empty state first.
    // Otherwise the row added by Enter would still count in the Escape case.
    v.main.超级列表框1->clear();
    v.main.超级按钮7->setEnabled(false);
    ASSERT_TRUE(addMenu().choose("添加网络URL"));
    ASSERT_TRUE(v.addUrl);
    const auto& window = fake::as<fake::Window>(v.addUrl->window);
    EXPECT_EQ(window.windowDesign.owner, v.main.window.get());
    auto& box = fake::as<fake::EditBox>(v.addUrl->编辑框1);
    box.userTypes("http://127.0.0.1/r.mp3");
    // A closing key leaves v.addUrl empty, so window and box are not used after this line.
    EXPECT_EQ(box.press(c.key), c.swallowed);
    EXPECT_EQ(static_cast<bool>(v.addUrl), c.open);
    EXPECT_EQ(list().titles(), c.rows);
    EXPECT_EQ(v.main.超级按钮7->enabled(), !c.rows.empty());
    // Only the typing case leaves the dialog open; it is cancelled here so the next case opens its
    // own.
    if (v.addUrl) v.addUrl->按钮2->clicked.raise();
  }
}

TEST_F(MusicBindings, EveryMusicEventRunsItsHandler) {
  const MainWindow& m = v.main;
  // The answer is set before the click because the dialog is shown, and answered, inside the
  // handler.
  audioDialog().willConfirm("/m/a.mp3");
  m.按钮2->clicked.raise();
  audioDialog().willConfirm("/m/b.mp3");
  ASSERT_TRUE(addMenu().choose("添加本地音频"));
  EXPECT_EQ(list().titles(), (Rows{"/m/a.mp3", "/m/b.mp3"}));
  EXPECT_TRUE(m.超级按钮7->enabled());

  m.超级列表框1->rightButtonDown.raise(1, 1, platform::kNoModifier);
  EXPECT_EQ(addMenu().popups, 1);

  ASSERT_TRUE(addMenu().choose("添加网络URL"));
  ASSERT_TRUE(v.addUrl);
  fake::as<fake::EditBox>(v.addUrl->编辑框1).userTypes("http://127.0.0.1/c.mp3");
  v.addUrl->按钮1->clicked.raise();
  EXPECT_FALSE(v.addUrl);
  EXPECT_EQ(list().rowCount(), 3);
  ASSERT_TRUE(addMenu().choose("添加网络URL"));
  v.addUrl->按钮2->clicked.raise();
  EXPECT_FALSE(v.addUrl);

  // Row 1 is the second file added. Its URL in the player shows that the activation reached
  // playback.
  list().setSelection(1);
  list().rowActivated.raise();
  EXPECT_EQ(player().URL(), "/m/b.mp3");
  player().stop();
  // The player was stopped just before, since this button does nothing while a song plays.
  fake::as<fake::RadioButton>(m.单选框1).userClicks();
  EXPECT_EQ(player().playCalls, 1);
  player().stop();
  m.时钟2->setInterval(100);
  // The selection is still row 1 and the player is stopped, so the tick moves up to row 0, which
  // is a.mp3.
  dynamic_cast<fake::Timer&>(*m.时钟2).fire();
  EXPECT_EQ(player().URL(), "/m/a.mp3");

  m.音乐->clicked.raise();
  EXPECT_TRUE(m.图片框2->visible());
  // The button and the menu item switch the same panel: the first click showed it, so the menu
  // choice hides it.
  ASSERT_TRUE(menu().choose("音乐"));
  EXPECT_FALSE(m.图片框2->visible());
  m.音乐->clicked.raise();
  m.全部删除按钮1->clicked.raise();
  EXPECT_FALSE(m.图片框2->visible());

  docDialog().willCancel();
  m.超级按钮7->clicked.raise();
  // The title tells which handler opened the dialog. 超级按钮7 ends up disabled even though the save
  // was cancelled.
  EXPECT_EQ(docDialog().shown.back().title, "请输入欲保存到的文本文件名：");
  EXPECT_FALSE(m.超级按钮7->enabled());
  docDialog().willCancel();
  m.删除表项按钮1->clicked.raise();
  EXPECT_EQ(docDialog().shown.back().title, "打开");
  // The three rows are gone although the open dialog was cancelled.
  EXPECT_EQ(list().rowCount(), 0);

  audioDialog().willConfirm("/m/x.mp3");
  m.按钮2->clicked.raise();
  // The row is selected first because this button removes the selection, while 全部删除按钮 below needs
  // none.
  list().setSelection(0);
  m.删除表项按钮->clicked.raise();
  EXPECT_EQ(list().rowCount(), 0);
  audioDialog().willConfirm("/m/y.mp3");
  m.按钮2->clicked.raise();
  m.全部删除按钮->clicked.raise();
  EXPECT_EQ(list().rowCount(), 0);
}

}  // namespace
}  // namespace zelmora
