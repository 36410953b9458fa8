// The tick routine of 时钟1, the two layouts, the toolbar and menu-button toggles, the size rule.

#include <string>

#include "tests/browse/browse-fixture.h"

namespace zelmora::testing {
namespace {

using platform::Rect;

// Steps the fake timer with the pointer at chosen places and checks the toolbar's countdown, what
// is visible and where the units lie. A pointer in the top band refills the countdown to 300 and
// brings the shown layout; outside it the ticks run the countdown out, and then the hidden layout
// applies. Menu toggles and size changes act at once, between ticks. Countdown, visibility and the
// main view's width carry over from step to step, so the order of calls inside a test matters.
const Rect kMainViewShownAfterSizeRule{0, 26, W - 20, H - 26};
// The hidden layout sets the width as well, while the shown one keeps whatever width the view had.
const Rect kMainViewFull{0, 0, W, H};
// Ends at 36 + 730 = 766, two pixels above the window's bottom; the hidden rectangle ends exactly
// on it, at 18 + 750 = 768.
const Rect kFavoritesShown{0, 36, 224, H - 38};
const Rect kFavoritesHidden{0, 18, 224, H - 18};

class Toolbar : public BrowseTest {
 protected:
  // Ticks with the pointer out of the band until the toolbar hides; answers how many it took
  // (0 if it did not hide within limit).
  int ticksUntilHidden(int limit = 1000) {
    // Counts from 1 so that the answer is the number of the tick that hid the toolbar, leaving 0
    // free to mean that it never hid.
    for (int i = 1; i <= limit; ++i) {
      tick();
      if (!toolbarShown()) return i;
    }
    return 0;
  }
  void expectRowTop(int top) {
    for (platform::Unit* u : panelRow()) EXPECT_EQ(u->rect().top, top);
  }
};

// One tick from each state, with only 工具栏 checked. The countdown is kept as text, and the empty
// text of the start counts as run out. It goes from 3 to 2 with the toolbar still up, but from 2
// straight to 0 with the toolbar hidden, so 1 is not seen.
TEST_F(Toolbar, EachStateOnATick) {
  enum class Pointer { InBand, OutOfBand };
  struct Case {
    const char* state;
    const char* countdownBefore;
    bool shownBefore;
    Pointer pointer;
    const char* countdownAfter;
    bool shownAfter;
  } cases[] = {
      {"shown, stays in the band", "300", true, Pointer::InBand, "300", true},
      {"shown, leaves the band", "300", true, Pointer::OutOfBand, "299", true},
      {"lingering, out of the band", "150", true, Pointer::OutOfBand, "149", true},
      {"lingering, last tick before hiding", "3", true, Pointer::OutOfBand, "2", true},
      {"lingering, runs out", "2", true, Pointer::OutOfBand, "0", false},
      {"lingering, back in the band", "5", true, Pointer::InBand, "300", true},
      {"hidden, out of the band", "0", false, Pointer::OutOfBand, "0", false},
      {"hidden, into the band", "0", false, Pointer::InBand, "300", true},
      {"at start, empty countdown", "", false, Pointer::OutOfBand, "0", false},
      {"at start, pointer in the band", "", false, Pointer::InBand, "300", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // Countdown and visibility are written directly, so a case does not depend on how the one
    // before it ended.
    countdown() = c.countdownBefore;
    v.main.图片框1->setVisible(c.shownBefore);
    if (c.pointer == Pointer::InBand) {
      pointerAt(500, 10);
    } else {
      pointerAt(500, 400);
    }
    tick();
    EXPECT_EQ(countdown(), c.countdownAfter);
    EXPECT_EQ(toolbarShown(), c.shownAfter);
  }
}

TEST_F(Toolbar, LayoutsPlaceTheViewsAndThePanelRow) {
  pointerAt(500, 10);
  tick();
  EXPECT_TRUE(toolbarShown());
  // Left and width kept from the size rule.
  EXPECT_EQ(v.main.超文本浏览框1->rect(), kMainViewShownAfterSizeRule);
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), kFavoritesShown);
  expectRowTop(24);
  // The row keeps left, width and height from the catalogue.
  EXPECT_EQ(v.main.驱动器框2->rect(), (Rect{34, 24, 144, 20}));
  EXPECT_EQ(v.main.超级5->rect(), (Rect{0, 24, 6, 16}));

  pointerAt(500, 400);
  tick(299);
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(v.main.超文本浏览框1->rect(), kMainViewFull);
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), kFavoritesHidden);
  expectRowTop(2);
  EXPECT_EQ(v.main.超级4->rect(), (Rect{208, 2, 16, 16}));

  // Shown again after the hidden layout: the main view keeps the full width now.
  pointerAt(0, 0);
  tick();
  EXPECT_EQ(v.main.超文本浏览框1->rect(), (Rect{0, 26, W, H - 26}));
}

// A unit created later in the same container lies above; the menu button must lie above every
// unit that reaches into its corner, in each layout and with the favorites panel open, or a
// click meant for the menu lands on 超级2 or the favorites view.
TEST_F(Toolbar, MenuButtonLiesAboveEveryUnitInItsCorner) {
  // Answers the position in the order of creation, which stands for the stacking order here, or -1
  // if the main window has no direct child of that name.
  auto createdAt = [&](const std::string& name) {
    for (std::size_t i = 0; i < tk.created.size(); ++i) {
      if (tk.created[i].name == name && tk.created[i].parent == "主窗口")
        return static_cast<int>(i);
    }
    return -1;
  };
  // Strict comparisons, so edges that only touch do not count: a unit ending at x 16 does not meet
  // one starting at x 16.
  auto meets = [](const Rect& a, const Rect& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
  };
  const MainWindow& m = v.main;
  const std::pair<const char*, platform::Unit*> units[] = {
      {"超文本浏览框1", m.超文本浏览框1.get()},
      {"图片框1", m.图片框1.get()},
      {"图片框2", m.图片框2.get()},
      {"收藏夹浏览框", m.收藏夹浏览框.get()},
      {"超级5", m.超级5.get()},
      {"超级2", m.超级2.get()},
      {"超级1", m.超级1.get()},
      {"驱动器框2", m.驱动器框2.get()},
      {"超级3", m.超级3.get()},
      {"超级4", m.超级4.get()},
  };
  const int button = createdAt("图形按钮1");
  // Without this, an unknown button's -1 would be used as a position in the comparisons below.
  ASSERT_GE(button, 0);
  // Checks only the units that overlap the corner and answers how many did, so the caller can see
  // that the check compared something.
  auto check = [&](const char* state) {
    SCOPED_TRACE(state);
    const Rect corner = m.图形按钮1->rect();
    int met = 0;
    for (const auto& [name, unit] : units) {
      if (!meets(unit->rect(), corner)) continue;
      ++met;
      EXPECT_LT(createdAt(name), button) << name << " at " << unit->rect() << " lies above it";
    }
    return met;
  };
  pointerAt(500, 10);
  tick();
  ASSERT_TRUE(toolbarShown());
  click(m.超级按钮6);
  ASSERT_TRUE(m.收藏夹浏览框->visible());
  EXPECT_GT(check("toolbar shown, favorites open"), 0);
  pointerAt(500, 400);
  tick(299);
  ASSERT_FALSE(toolbarShown());
  ASSERT_TRUE(m.收藏夹浏览框->visible());
  // The panel's row at top 2 and its view at top 18 both reach into the corner.
  EXPECT_GE(check("toolbar hidden, favorites open"), 3);
}

// The 400 ticks settle each layout: row 10 keeps the toolbar shown, and at row 400 the countdown
// runs out on the way.
TEST_F(Toolbar, LayoutsNeverShowOrHideThePanelNorMoveTheToolbar) {
  const Rect toolbarPlace = v.main.图片框1->rect();
  for (int y : {10, 400}) {
    SCOPED_TRACE(y);
    pointerAt(500, y);
    tick(400);
    EXPECT_FALSE(v.main.收藏夹浏览框->visible());
    for (platform::Unit* u : panelRow()) EXPECT_FALSE(u->visible());
    EXPECT_EQ(v.main.图片框1->rect(), toolbarPlace);
  }
  EXPECT_EQ(toolbarPlace, (Rect{0, 2, 1064, 26}));
}

// At one a tick, 300 is down to 2 after 298 ticks and the 299th hides the toolbar. With both items
// checked they share the countdown, which then lasts 150 ticks, as it does at two a tick: 300 -
// 149 * 2 = 2, then the end.
TEST_F(Toolbar, HidesAfterExactTickCounts) {
  struct Case {
    bool menuButtonToo;
    int ticks;
  } cases[] = {{false, 299}, {true, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menuButtonToo ? "both items checked" : "only 工具栏 checked");
    // Choosing the item flips its check, so it is chosen only when its state differs from the one
    // wanted.
    if (checked("菜单可透明") != c.menuButtonToo) choose("菜单可透明");
    pointerAt(500, 10);  // in the band, outside the corner
    tick(3);
    ASSERT_TRUE(toolbarShown());
    // Row 30 is the first one below the band.
    pointerAt(500, 30);
    EXPECT_EQ(ticksUntilHidden(), c.ticks);
  }
}

// Focus in the box acts like a pointer in the band: it holds the countdown at 300, so the full
// count starts only when the focus goes.
TEST_F(Toolbar, TheFocusedAddressBoxKeepsTheToolbarThenTheCountdownRunsAsAfterTheBand) {
  struct Case {
    bool menuButtonToo;
    int ticks;
  } cases[] = {{false, 299}, {true, 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menuButtonToo ? "both items checked" : "only 工具栏 checked");
    if (checked("菜单可透明") != c.menuButtonToo) choose("菜单可透明");
    pointerAt(10, 10);  // the corner: the menu button shows too
    tick();
    ASSERT_TRUE(toolbarShown());
    box().focus();
    pointerAt(500, 400);
    tick(2000);
    EXPECT_TRUE(toolbarShown());
    EXPECT_EQ(countdown(), "300");
    EXPECT_EQ(v.main.超文本浏览框1->rect().top, 26);
    // With the item unchecked the button is not hidden at all, so its being visible would prove
    // nothing.
    if (c.menuButtonToo) {
      EXPECT_TRUE(v.main.图形按钮1->visible()) << "the shared countdown keeps the button too";
    }
    box().focused = false;
    EXPECT_EQ(ticksUntilHidden(), c.ticks);
  }
}

TEST_F(Toolbar, TheAddressBoxFocusShowsNothingWhileTheToolbarIsTurnedOff) {
  choose("工具栏");
  box().focus();
  pointerAt(500, 400);
  tick(10);
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(v.main.超文本浏览框1->rect(), kMainViewFull);
}

TEST_F(Toolbar, TopBandEndsAtRow29) {
  struct Case {
    int y;
    bool shows;
  } cases[] = {{0, true}, {2, true}, {29, true}, {30, false}, {31, false}, {400, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    // Starts each case hidden and run out. Otherwise row 30 would follow row 29 with the countdown
    // at 300, and the toolbar would still be lingering.
    countdown() = "0";
    v.main.图片框1->setVisible(false);
    pointerAt(700, c.y);
    tick();
    EXPECT_EQ(toolbarShown(), c.shows);
  }
}

// The corner needs both x and y below 30, the band only y. So 30,29 brings the toolbar alone, and
// 29,30 brings neither.
TEST_F(Toolbar, CornerZoneShowsTheMenuButtonWithBothItemsChecked) {
  struct Case {
    int x, y;
    bool buttonShown, toolbarShown;
  } cases[] = {
      {0, 0, true, true},     {29, 29, true, true},   {30, 29, false, true},
      {29, 30, false, false}, {500, 10, false, true}, {10, 500, false, false},
  };
  choose("菜单可透明");
  ASSERT_FALSE(v.main.图形按钮1->visible()) << "turning the item on hides the button at once";
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pointer " << c.x << "," << c.y);
    countdown() = "0";
    v.main.图形按钮1->setVisible(false);
    v.main.图片框1->setVisible(false);
    pointerAt(c.x, c.y);
    tick();
    EXPECT_EQ(v.main.图形按钮1->visible(), c.buttonShown);
    EXPECT_EQ(toolbarShown(), c.toolbarShown);
  }
}

// With the toolbar off, only the corner refills the countdown; a pointer elsewhere in the band
// lets it run at one a tick.
TEST_F(Toolbar, MenuButtonAloneHidesAfter299TicksEvenInTheTopBand) {
  choose("工具栏");  // off: only the menu button is driven
  choose("菜单可透明");
  pointerAt(5, 5);
  tick();
  ASSERT_TRUE(v.main.图形按钮1->visible());
  EXPECT_EQ(countdown(), "300");
  pointerAt(200, 10);  // in the band, out of the corner
  int hiddenAt = 0;
  // The loop stops at the first hidden tick; hiddenAt stays 0 if the button never hides, which
  // fails the check below.
  for (int i = 1; i <= 1000 && !hiddenAt; ++i) {
    tick();
    if (!v.main.图形按钮1->visible()) hiddenAt = i;
  }
  EXPECT_EQ(hiddenAt, 299);
  EXPECT_EQ(countdown(), "0");
  EXPECT_FALSE(toolbarShown()) << "the toolbar is off";
}

// The band alone does not bring a hidden button, but it refills the shared countdown and so keeps
// one that is already showing.
TEST_F(Toolbar, WithBothCheckedTheBandKeepsAShownMenuButtonAndBothHideTogether) {
  choose("菜单可透明");
  pointerAt(5, 5);
  tick();
  ASSERT_TRUE(v.main.图形按钮1->visible());
  pointerAt(600, 20);
  tick(1000);
  EXPECT_TRUE(v.main.图形按钮1->visible());
  EXPECT_TRUE(toolbarShown());

  pointerAt(600, 300);
  // Ticks 1 to 149 must leave both up, and the one after the loop hides both. ASSERT stops at the
  // first tick that fails.
  for (int i = 1; i < 150; ++i) {
    tick();
    ASSERT_TRUE(v.main.图形按钮1->visible()) << "tick " << i;
    ASSERT_TRUE(toolbarShown()) << "tick " << i;
  }
  tick();
  EXPECT_FALSE(v.main.图形按钮1->visible());
  EXPECT_FALSE(toolbarShown());
}

// The first tick turns the empty countdown into "0"; further ticks must leave it there and not go
// below.
TEST_F(Toolbar, AHiddenCountdownNeverRunsFurtherDown) {
  pointerAt(500, 400);
  for (int i = 0; i < 50; ++i) {
    tick();
    ASSERT_EQ(countdown(), "0");
  }
}

TEST_F(Toolbar, FirstTickAtStartAppliesTheHiddenLayout) {
  // A second toolkit is used because the fixture has already moved its own window. Here showing
  // the window is what makes it cover the screen.
  fake::Toolkit fresh;
  fresh.screenFake.w = W;
  fresh.screenFake.h = H;
  fresh.screenFake.at = {600, 500};
  Viewer started(fresh);
  // Bound before the window is shown, so that the size change it raises reaches the size rule.
  bind(started);
  started.main.window->setVisible(true);  // the start-up covers the screen
  ASSERT_EQ(started.main.window->rect(), (Rect{0, 0, W, H}));
  EXPECT_EQ(started.main.超文本浏览框1->rect(), (Rect{0, 0, W - 20, H})) << "size rule";
  EXPECT_EQ(started.values.hideCountdown, "");
  EXPECT_FALSE(started.main.图片框1->visible());
  EXPECT_TRUE(started.main.图形按钮1->visible());

  fake::as<fake::Timer>(started.main.时钟1).fire(1);
  EXPECT_EQ(started.main.超文本浏览框1->rect(), kMainViewFull);
  EXPECT_EQ(started.values.hideCountdown, "0");
  EXPECT_FALSE(started.main.图片框1->visible());
  EXPECT_TRUE(started.main.图形按钮1->visible()) << "菜单可透明 is off at start";
}

// moves counts real changes of place and moveCalls every request. The two views and the six units
// of the panel's row make 8 requests a tick, none of which may change anything once settled.
TEST_F(Toolbar, ReapplyingALayoutChangesNothing) {
  for (int y : {10, 400}) {
    SCOPED_TRACE(y == 10 ? "shown layout" : "hidden layout");
    pointerAt(500, y);
    tick(400);  // settled in the state
    const Changes before = changesOf(laidOutUnits());
    tick(200);
    const Changes after = changesOf(laidOutUnits());
    EXPECT_EQ(after.moves, before.moves);
    EXPECT_EQ(after.visibility, before.visibility);
    // The layout is applied on each of those ticks: 8 moves each.
    EXPECT_EQ(after.moveCalls - before.moveCalls, 200 * 8);
  }
}

// 100 ticks take the countdown from 300 to 200, well short of the end. Comparing all the counters
// shows that no layout is even requested on the way, unlike in a settled state.
TEST_F(Toolbar, LingeringMovesNothing) {
  pointerAt(500, 10);
  tick();
  pointerAt(500, 400);
  const Changes before = changesOf(laidOutUnits());
  tick(100);
  EXPECT_EQ(changesOf(laidOutUnits()), before);
}

// --- toolbar toggle "工具栏"

TEST_F(Toolbar, TurningTheToolbarOffWithThePanelOpenClosesIt) {
  click(v.main.超级按钮6);
  ASSERT_TRUE(v.main.收藏夹浏览框->visible());
  // Copied because countdown() gives the live string; the toggle must leave it as it was in both
  // directions.
  const std::string countdownBefore = countdown();
  choose("工具栏");
  EXPECT_FALSE(checked("工具栏"));
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(v.main.超文本浏览框1->rect(), kMainViewFull);
  EXPECT_FALSE(v.main.收藏夹浏览框->visible());
  for (platform::Unit* u : panelRow()) EXPECT_FALSE(u->visible());
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 36, 224, H - 36}));
  EXPECT_EQ(countdown(), countdownBefore);

  // Back on: the toolbar shows, the panel stays closed.
  choose("工具栏");
  EXPECT_TRUE(checked("工具栏"));
  EXPECT_TRUE(toolbarShown());
  EXPECT_FALSE(v.main.收藏夹浏览框->visible());
  for (platform::Unit* u : panelRow()) EXPECT_FALSE(u->visible());
  // Turning the toolbar off gave the view the full width, and the shown layout keeps that.
  EXPECT_EQ(v.main.超文本浏览框1->rect(), (Rect{0, 26, W, H - 26}));
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), kFavoritesShown);
  expectRowTop(24);
  EXPECT_EQ(countdown(), countdownBefore);
}

TEST_F(Toolbar, TurningTheToolbarOffWithThePanelClosedOnlyMovesTheViews) {
  pointerAt(500, 10);
  tick();
  ASSERT_TRUE(toolbarShown());
  choose("工具栏");
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(v.main.超文本浏览框1->rect(), kMainViewFull);
  // With the panel closed the view goes to top 25, with it open to 36; both reach the bottom, here
  // 25 + 743 = 768.
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 25, 224, H - 25}));
  EXPECT_FALSE(v.main.收藏夹浏览框->visible());
  expectRowTop(24);  // the row stays where the last layout put it
  EXPECT_EQ(countdown(), "300");
}

// Neither layout is applied while the item is off, so the width of 800 - 20 = 780 survives the
// ticks instead of being set back to the full width.
TEST_F(Toolbar, WhileTheToolbarIsOffTicksLeaveTheLayoutAlone) {
  choose("工具栏");
  v.main.window->move({0, 0, 800, 600});  // size rule: 20 pixels narrower
  const Rect afterSizeRule{0, 0, 780, 600};
  ASSERT_EQ(v.main.超文本浏览框1->rect(), afterSizeRule);
  // Taken after the window's move, so that only changes made by ticks would count.
  const Changes before = changesOf(laidOutUnits());
  for (int y : {10, 400}) {
    pointerAt(500, y);
    tick(400);
  }
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(v.main.超文本浏览框1->rect(), afterSizeRule);
  EXPECT_EQ(changesOf(laidOutUnits()).moves, before.moves);
  EXPECT_EQ(countdown(), "") << "nothing counts while both items are off";
}

// Turning the item on applies the shown layout but does not refill the countdown, so the next tick
// finds it run out with the pointer below the band and hides the toolbar again.
TEST_F(Toolbar, TurningTheToolbarOnBelowTheBandShowsItUntilTheNextTick) {
  choose("工具栏");
  countdown() = "0";
  pointerAt(500, 400);
  choose("工具栏");
  EXPECT_TRUE(toolbarShown());
  // The toggle that turned it off gave the main view the full width.
  EXPECT_EQ(v.main.超文本浏览框1->rect(), (Rect{0, 26, W, H - 26}));
  EXPECT_EQ(countdown(), "0");
  tick();
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(v.main.超文本浏览框1->rect(), kMainViewFull);
}

// --- menu-button toggle "菜单可透明"

TEST_F(Toolbar, MenuButtonToggleActsAtOnceWhateverTheCountdown) {
  for (const char* value : {"", "0", "300"}) {
    SCOPED_TRACE(std::string("countdown \"") + value + "\"");
    countdown() = value;
    // Each pass toggles twice, so every value of the countdown starts with the item off and the
    // button showing.
    ASSERT_FALSE(checked("菜单可透明"));
    ASSERT_TRUE(v.main.图形按钮1->visible());
    choose("菜单可透明");
    EXPECT_TRUE(checked("菜单可透明"));
    EXPECT_FALSE(v.main.图形按钮1->visible());
    choose("菜单可透明");
    EXPECT_FALSE(checked("菜单可透明"));
    EXPECT_TRUE(v.main.图形按钮1->visible());
    EXPECT_EQ(countdown(), value);
  }
}

// Once the item is off again, even 1000 ticks away from the corner must not hide the button.
TEST_F(Toolbar, MenuButtonStaysForGoodOnceTheItemIsOff) {
  choose("菜单可透明");
  choose("菜单可透明");
  pointerAt(500, 400);
  tick(1000);
  EXPECT_TRUE(v.main.图形按钮1->visible());
}

// --- size rule

TEST_F(Toolbar, SizeChangeNarrowsTheMainViewAndMovesNothingElse) {
  pointerAt(500, 10);
  tick();
  // Collected in the order of laidOutUnits with the main view skipped; the loop below skips it
  // too, so the index stays in step.
  std::vector<Rect> others;
  for (platform::Unit* u : laidOutUnits()) {
    if (u != v.main.超文本浏览框1.get()) others.push_back(u->rect());
  }
  v.main.window->move({0, 0, 900, 700});
  // The rule sets the whole rectangle: 900 - 20 = 880 wide, full height and top 0, even while the
  // toolbar shows.
  EXPECT_EQ(v.main.超文本浏览框1->rect(), (Rect{0, 0, 880, 700}));
  std::size_t i = 0;
  for (platform::Unit* u : laidOutUnits()) {
    if (u != v.main.超文本浏览框1.get()) {
      EXPECT_EQ(u->rect(), others[i++]);
    }
  }

  // The next tick replaces it: the shown layout keeps the width, the hidden one restores it.
  tick();
  // The heights follow the new window: 700 - 26 = 674 for the main view and 700 - 38 = 662 for the
  // favorites view.
  EXPECT_EQ(v.main.超文本浏览框1->rect(), (Rect{0, 26, 880, 674}));
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 36, 224, 662}));
  pointerAt(500, 400);
  tick(299);
  EXPECT_EQ(v.main.超文本浏览框1->rect(), (Rect{0, 0, 900, 700}));
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 18, 224, 682}));
}

}  // namespace
}  // namespace zelmora::testing
