// The browser keys on the main window, through the real binding table.

#include <optional>
#include <string>
#include <vector>

#include "browse/keys.h"
#include "tests/browse/browse-fixture.h"

namespace zelmora::testing {
namespace {

using platform::BrowserCommand;
using platform::kAlt;
using platform::kControl;
using platform::kNoModifier;
using platform::kShift;

// Raises key-downs on the main window and checks which web view reacted and how: by a command, a
// zoom change, the find bar, or the toolbar and address box coming up. Keys go to the main view
// unless the favorites view is both visible and focused. The later tests also tick the timer,
// because the focus set by Ctrl+L holds the toolbar's countdown.
class Keys : public BrowseTest {
 public:
  // Answers what the bound handler returned: true if the key was swallowed, false if it passes on.
  bool press(unsigned key, unsigned modifiers) {
    return v.main.window->keyDown.raise(key, modifiers);
  }
};

TEST_F(Keys, EachBrowserKeySendsItsCommandToTheMainView) {
  struct Case {
    const char* name;
    unsigned key;
    unsigned modifiers;
    BrowserCommand command;
  } cases[] = {
      {"F5", platform::kKeyF5, kNoModifier, BrowserCommand::Refresh},
      {"Ctrl+R", 'R', kControl, BrowserCommand::Refresh},
      {"Escape", platform::kKeyEscape, kNoModifier, BrowserCommand::Stop},
      {"Alt+Left", platform::kKeyLeft, kAlt, BrowserCommand::Back},
      {"Backspace", platform::kKeyBackspace, kNoModifier, BrowserCommand::Back},
      {"Alt+Right", platform::kKeyRight, kAlt, BrowserCommand::Forward},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mainView().commands.clear();
    EXPECT_TRUE(press(c.key, c.modifiers)) << "swallowed";
    EXPECT_EQ(mainView().commands, std::vector<BrowserCommand>{c.command});
    EXPECT_TRUE(favoritesView().commands.empty());
  }
}

// Modifiers must match exactly: an extra Alt on Ctrl+R or a Shift on F5 makes it another key.
// Ctrl+Shift+minus passes too, although Ctrl+Shift+plus zooms.
TEST_F(Keys, OtherKeysAndOtherModifiersPassUntouched) {
  struct Case {
    const char* name;
    unsigned key;
    unsigned modifiers;
  } cases[] = {
      {"R", 'R', kNoModifier},
      {"Ctrl+Alt+R", 'R', kControl | kAlt},
      {"Shift+F5", platform::kKeyF5, kShift},
      {"Left", platform::kKeyLeft, kNoModifier},
      {"Ctrl+Left", platform::kKeyLeft, kControl},
      {"Alt+Backspace", platform::kKeyBackspace, kAlt},
      {"L", 'L', kNoModifier},
      {"Ctrl+1", '1', kControl},
      {"Ctrl+G", 'G', kControl},
      {"Shift+Escape", platform::kKeyEscape, kShift},
      {"Enter", platform::kKeyEnter, kNoModifier},
      {"plus", platform::kKeyPlus, kNoModifier},
      {"Ctrl+Shift+minus", platform::kKeyMinus, kControl | kShift},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler and the key table are asked separately, so both must agree that there is no
    // action.
    EXPECT_FALSE(press(c.key, c.modifiers));
    EXPECT_FALSE(browse::keyActionOf(c.key, c.modifiers).has_value());
  }
  EXPECT_TRUE(mainView().commands.empty());
  EXPECT_EQ(mainView().zoomPercent, 100);
  EXPECT_EQ(mainView().findBarShown, 0);
  EXPECT_FALSE(box().focused);
}

TEST_F(Keys, ZoomStepsByTenWithinThirtyAndThreeHundredPercent) {
  // The zoom carries over from row to row. From 70, four presses reach 30 and the other six stay
  // there; from 40, twenty-six presses reach 300 and the other fourteen stay there.
  struct Step {
    const char* name;
    unsigned key;
    unsigned modifiers;
    int times;
    int zoom;
  } steps[] = {
      {"Ctrl+plus", platform::kKeyPlus, kControl, 1, 110},
      {"Ctrl+Shift+plus", platform::kKeyPlus, kControl | kShift, 2, 130},
      {"Ctrl+0", '0', kControl, 1, 100},
      {"Ctrl+minus", platform::kKeyMinus, kControl, 3, 70},
      {"Ctrl+minus to the bottom", platform::kKeyMinus, kControl, 10, 30},
      {"Ctrl+plus from the bottom", platform::kKeyPlus, kControl, 1, 40},
      {"Ctrl+plus to the top", platform::kKeyPlus, kControl, 40, 300},
      {"Ctrl+0 from the top", '0', kControl, 1, 100},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // The key is swallowed even at a limit, where the zoom no longer moves.
    for (int i = 0; i < s.times; ++i) EXPECT_TRUE(press(s.key, s.modifiers));
    EXPECT_EQ(mainView().zoomPercent, s.zoom);
  }
  EXPECT_EQ(favoritesView().zoomPercent, 100);
}

TEST_F(Keys, TheFocusedFavoritesViewTakesTheKeysWhileItShows) {
  // This menu item is a toggle: here it opens the panel, and the same choice further down closes
  // it.
  choose("打开收藏夹");
  ASSERT_TRUE(v.main.收藏夹浏览框->visible());
  favoritesView().focused = true;
  press(platform::kKeyBackspace, kNoModifier);
  press(platform::kKeyPlus, kControl);
  press('F', kControl);
  EXPECT_EQ(favoritesView().commands, std::vector<BrowserCommand>{BrowserCommand::Back});
  EXPECT_EQ(favoritesView().zoomPercent, 110);
  EXPECT_EQ(favoritesView().findBarShown, 1);
  EXPECT_TRUE(mainView().commands.empty());
  EXPECT_EQ(mainView().zoomPercent, 100);
  EXPECT_EQ(mainView().findBarShown, 0);

  // Without the focus, or hidden, it is the main view's turn.
  favoritesView().focused = false;
  press(platform::kKeyF5, kNoModifier);
  // The focus is set again before the panel closes, so the second F5 meets a view that is focused
  // but hidden.
  favoritesView().focused = true;
  choose("打开收藏夹");
  ASSERT_FALSE(v.main.收藏夹浏览框->visible());
  press(platform::kKeyF5, kNoModifier);
  // One Refresh comes from the view without focus, the other from the hidden one.
  EXPECT_EQ(mainView().commands,
            (std::vector<BrowserCommand>{BrowserCommand::Refresh, BrowserCommand::Refresh}));
}

TEST_F(Keys, CtrlFShowsTheFindBarOfTheMainView) {
  EXPECT_TRUE(press('F', kControl));
  EXPECT_EQ(mainView().findBarShown, 1);
  EXPECT_TRUE(mainView().commands.empty());
}

TEST_F(Keys, CtrlLShowsTheToolbarAndSelectsTheAddress) {
  pointerAt(500, 400);
  // Settles the hidden layout with the main view at top 0, so the 26 below shows that Ctrl+L
  // applied the shown layout itself.
  tick(400);
  ASSERT_FALSE(toolbarShown());
  box().setText("http://127.0.0.1/page");
  EXPECT_TRUE(press('L', kControl));
  EXPECT_TRUE(toolbarShown());
  EXPECT_EQ(v.main.超文本浏览框1->rect().top, 26) << "the shown layout";
  EXPECT_EQ(countdown(), "300");
  EXPECT_TRUE(box().focused);
  EXPECT_TRUE(box().allSelected);

  // While the box has the focus the toolbar stays, typed into or not, the pointer far below.
  tick(1000);
  EXPECT_TRUE(toolbarShown());
  EXPECT_EQ(countdown(), "300");
  box().press('a');
  EXPECT_EQ(countdown(), "300");
  // Once the focus has gone (a click into the page) the countdown runs as after a visit of the
  // top band: the toolbar hides on the 299th tick.
  box().focused = false;
  // 298 ticks take the countdown from 300 to 2, and the next one runs it out.
  tick(298);
  EXPECT_TRUE(toolbarShown());
  tick();
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(v.main.超文本浏览框1->rect().top, 0);
  // The countdown is at 0 with the toolbar hidden; a refill here would start it again with nothing
  // to hide.
  box().press('b');
  EXPECT_NE(countdown(), "300") << "typing refills the countdown only while the toolbar shows";
}

TEST_F(Keys, CtrlLDoesNothingWhileTheToolbarIsTurnedOff) {
  choose("工具栏");
  ASSERT_FALSE(toolbarShown());
  // A copy is needed: countdown() returns a reference to the live value, which would otherwise be
  // compared with itself.
  const std::string before = countdown();
  // The key is still swallowed although nothing happens.
  EXPECT_TRUE(press('L', kControl));
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(countdown(), before);
  EXPECT_FALSE(box().focused);
}

}  // namespace
}  // namespace zelmora::testing
