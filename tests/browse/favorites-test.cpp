// The favorites panel: its four states, every transition, and how it meets the layouts.

#include <functional>
#include <string>

#include "tests/browse/browse-fixture.h"

namespace zelmora::testing {
namespace {

using platform::Rect;

// The states are not stored in the viewer; state() derives them from which units are visible.
// Other stands for any mixture that fits none of the four, and no test expects it.
enum class Panel { Closed, Open, OpenWithTab, Folded, Other };

const char* name(Panel p) {
  // There is no default label, so a compiler that checks switches over enums can point out an
  // enumerator added without a name.
  switch (p) {
    case Panel::Closed: return "closed";
    case Panel::Open: return "open";
    case Panel::OpenWithTab: return "open with tab";
    case Panel::Folded: return "folded";
    case Panel::Other: return "other";
  }
  return "?";
}

// Toggle and MenuToggle are two ways to the same change, by button and by menu item. Fold and
// Unfold press units of the panel itself, so they make sense only while those units are visible.
enum class Action { Toggle, MenuToggle, Fold, Unfold, ToolbarOff };

const char* name(Action a) {
  switch (a) {
    case Action::Toggle: return "收藏夹";
    case Action::MenuToggle: return "打开收藏夹";
    case Action::Fold: return "fold";
    case Action::Unfold: return "unfold";
    case Action::ToolbarOff: return "工具栏 off";
  }
  return "?";
}

// The helpers are public because the table tests derive a local Row from this class and call them
// from outside, which gives each row its own viewer.
class Favorites : public BrowseTest {
 public:
  Favorites() { tk.filesFake.favorites = "/home/user/Favorites"; }

  // Five units make up the row and must all be visible or all be hidden. The tab, 超级5, is read
  // separately because it tells Open from OpenWithTab and Closed from Folded. A visible view with
  // even one row unit hidden is therefore Other.
  Panel state() {
    const MainWindow& m = v.main;
    const bool row = m.超级1->visible() && m.超级2->visible() && m.超级3->visible() &&
                     m.超级4->visible() && m.驱动器框2->visible();
    const bool noRow = !m.超级1->visible() && !m.超级2->visible() && !m.超级3->visible() &&
                       !m.超级4->visible() && !m.驱动器框2->visible();
    const bool view = m.收藏夹浏览框->visible();
    const bool tab = m.超级5->visible();
    if (view && row) return tab ? Panel::OpenWithTab : Panel::Open;
    if (!view && noRow) return tab ? Panel::Folded : Panel::Closed;
    return Panel::Other;
  }

  void act(Action a) {
    switch (a) {
      case Action::Toggle: click(v.main.超级按钮6); break;
      case Action::MenuToggle: choose("打开收藏夹"); break;
      case Action::Fold: click(v.main.超级4); break;
      case Action::Unfold: click(v.main.超级5); break;
      case Action::ToolbarOff:
        // The menu item flips its check mark, so choosing it while unchecked would turn the
        // toolbar on. A failed ASSERT leaves only this helper; the calling test records the
        // failure and goes on.
        ASSERT_TRUE(checked("工具栏"));
        choose("工具栏");
        break;
    }
  }

  // From start (closed), the actions that reach a state.
  void reach(Panel p) {
    switch (p) {
      case Panel::Closed: break;
      case Panel::Open: act(Action::Toggle); break;
      case Panel::Folded:
        act(Action::Toggle);
        act(Action::Fold);
        break;
      // Takes three steps, because toggling a folded panel opens it without hiding the tab.
      case Panel::OpenWithTab:
        act(Action::Toggle);
        act(Action::Fold);
        act(Action::Toggle);
        break;
      case Panel::Other: FAIL(); break;
    }
    // Catches a broken path to the starting state here, so that it is not mistaken for a fault in
    // the action under test.
    ASSERT_EQ(state(), p) << name(p);
  }
};

TEST_F(Favorites, ClosedAtStart) { EXPECT_EQ(state(), Panel::Closed); }

// Lists every pair of state and action whose control is visible: a closed panel has nothing to
// fold or unfold, an open one shows no tab, and a folded one shows no fold button. Navigation to
// the favorites folder happens only when a toggle brings back a hidden view; unfolding brings it
// back without one.
TEST(FavoritesTransitions, EveryTransition) {
  struct Case {
    Panel from;
    Action action;
    Panel to;
    bool navigatesToFavorites;
  } cases[] = {
      {Panel::Closed, Action::Toggle, Panel::Open, true},
      {Panel::Closed, Action::MenuToggle, Panel::Open, true},
      {Panel::Closed, Action::ToolbarOff, Panel::Closed, false},
      {Panel::Open, Action::Toggle, Panel::Closed, false},
      {Panel::Open, Action::MenuToggle, Panel::Closed, false},
      {Panel::Open, Action::Fold, Panel::Folded, false},
      {Panel::Open, Action::ToolbarOff, Panel::Closed, false},
      {Panel::Folded, Action::Unfold, Panel::Open, false},
      {Panel::Folded, Action::Toggle, Panel::OpenWithTab, true},
      {Panel::Folded, Action::MenuToggle, Panel::OpenWithTab, true},
      {Panel::Folded, Action::ToolbarOff, Panel::Folded, false},
      {Panel::OpenWithTab, Action::Toggle, Panel::Closed, false},
      {Panel::OpenWithTab, Action::MenuToggle, Panel::Closed, false},
      {Panel::OpenWithTab, Action::Fold, Panel::Folded, false},
      {Panel::OpenWithTab, Action::Unfold, Panel::Open, false},
      {Panel::OpenWithTab, Action::ToolbarOff, Panel::Closed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << name(c.from) << " --" << name(c.action) << "--> " << name(c.to));
    // A fresh viewer for each row.
    struct Row : Favorites {
      // TestBody is pure virtual in GoogleTest, so Row needs a body to be created as a plain
      // object, though it is not called. GoogleTest does not run SetUp for such an object either;
      // this works because the fixtures prepare the viewer in their constructors.
      void TestBody() override {}
    } row;
    row.reach(c.from);
    // Reaching the start state may already have navigated. From Folded, for example, the list
    // holds one entry before the action and two after a toggle.
    const auto before = row.favoritesView().navigations.size();
    row.act(c.action);
    EXPECT_EQ(row.state(), c.to);
    const auto& navigations = row.favoritesView().navigations;
    ASSERT_EQ(navigations.size(), before + (c.navigatesToFavorites ? 1 : 0));
    if (c.navigatesToFavorites) {
      EXPECT_EQ(navigations.back(), "/home/user/Favorites");
    }
    EXPECT_TRUE(row.mainView().navigations.empty()) << "the panel never drives the main view";
  }
}

// The order in which each action shows, hides and moves the panel's units and the layouts'
// units, as the toolkit's call log records it.
TEST(FavoritesOrder, EachActionShowsHidesAndMovesInItsOrder) {
  using Calls = std::vector<std::string>;
  // Both layouts move the same eight units in the same order; the lists differ only in whether the
  // toolbar is shown or hidden first.
  const Calls shownLayout = {"图片框1.show", "超文本浏览框1.move", "收藏夹浏览框.move",
                             "超级1.move",   "超级2.move",         "超级3.move",
                             "超级4.move",   "超级5.move",         "驱动器框2.move"};
  const Calls hiddenLayout = {"图片框1.hide", "超文本浏览框1.move", "收藏夹浏览框.move",
                              "超级1.move",   "超级2.move",         "超级3.move",
                              "超级4.move",   "超级5.move",         "驱动器框2.move"};
  // The log records calls, not changes: 超级5.hide is expected even when closing from Open, where
  // the tab is already hidden. That unconditional hide is what closes the tab along with an
  // OpenWithTab panel.
  const Calls close = {"收藏夹浏览框.hide", "超级1.hide", "超级2.hide",    "超级4.hide",
                       "超级3.hide",        "超级5.hide", "驱动器框2.hide"};
  // 超级5 is absent here, which is why opening a folded panel leaves the tab visible beside it.
  const Calls open = {"收藏夹浏览框.show", "超级1.show", "超级2.show",
                      "超级4.show",        "超级3.show", "驱动器框2.show"};
  // The first list is taken by value, so appending changes a copy and the shared lists can be
  // reused by other rows.
  auto join = [](Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    Panel from;
    bool toolbarOn;
    Action action;
    Calls calls;
  } cases[] = {
      {"open, toolbar on", Panel::Closed, true, Action::Toggle, join(open, shownLayout)},
      {"open, toolbar off", Panel::Closed, false, Action::MenuToggle, join(open, hiddenLayout)},
      {"close", Panel::Open, true, Action::Toggle, close},
      {"fold",
       Panel::Open,
       true,
       Action::Fold,
       {"收藏夹浏览框.hide", "超级3.hide", "超级4.hide", "超级5.show", "驱动器框2.hide",
        "超级2.hide", "超级1.hide"}},
      {"unfold",
       Panel::Folded,
       true,
       Action::Unfold,
       {"收藏夹浏览框.show", "超级5.hide", "超级4.show", "超级3.show", "驱动器框2.show",
        "超级2.show", "超级1.show"}},
      {"toolbar off, panel closed",
       Panel::Closed,
       true,
       Action::ToolbarOff,
       {"图片框1.hide", "超文本浏览框1.move", "收藏夹浏览框.move"}},
      {"toolbar off, panel open", Panel::Open, true, Action::ToolbarOff,
       join(join({"图片框1.hide", "超文本浏览框1.move", "收藏夹浏览框.move"}, close),
            {"收藏夹浏览框.move"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct Row : Favorites {
      void TestBody() override {}
    } row;
    // The toolbar is switched off before the start state is reached, while recording is still off,
    // so neither step appears in the log.
    if (!c.toolbarOn) row.choose("工具栏");
    row.reach(c.from);
    // Recording starts only now, which leaves just the calls of the action under test.
    row.tk.recordCalls = true;
    row.act(c.action);
    EXPECT_EQ(row.tk.calls, c.calls);
  }
}

// Follows one viewer through three triggers: a tick with the pointer near the top, the menu item
// turned back on, and a tick that ends the countdown. They share the order of moves and differ in
// how the toolbar is shown or hidden.
TEST(ToolbarOrder, TheLayoutsAndTheToolbarItemShowHideAndMoveInTheirOrder) {
  struct Row : Favorites {
    void TestBody() override {}
  } row;
  row.pointerAt(500, 10);
  row.tk.recordCalls = true;
  row.tick();
  EXPECT_EQ(row.tk.calls,
            (std::vector<std::string>{"图片框1.show", "超文本浏览框1.move", "收藏夹浏览框.move",
                                      "超级1.move", "超级2.move", "超级3.move", "超级4.move",
                                      "超级5.move", "驱动器框2.move"}));
  row.choose("工具栏");
  // Drops the calls made by switching the toolbar off, so only switching it on again is compared.
  row.tk.calls.clear();
  row.choose("工具栏");  // back on: the shown layout, then the toolbar shown once more
  EXPECT_EQ(row.tk.calls,
            (std::vector<std::string>{"图片框1.show", "超文本浏览框1.move", "收藏夹浏览框.move",
                                      "超级1.move", "超级2.move", "超级3.move", "超级4.move",
                                      "超级5.move", "驱动器框2.move", "图片框1.show"}));
  row.pointerAt(500, 400);
  // A count of "1" is already below two, so with the pointer away from the top a single tick hides
  // the toolbar and the test need not run a whole countdown.
  row.countdown() = "1";
  row.tk.calls.clear();
  row.tick();
  EXPECT_EQ(row.tk.calls,
            (std::vector<std::string>{"图片框1.hide", "超文本浏览框1.move", "收藏夹浏览框.move",
                                      "超级1.move", "超级2.move", "超级3.move", "超级4.move",
                                      "超级5.move", "驱动器框2.move"}));
}

// Unfolding brings the panel back where the last layout put it: after the hidden layout (or
// with the toolbar off) applying the shown layout would move it and show the toolbar.
TEST(FavoritesUnfold, AppliesNoLayoutWhateverTheLastOneWas) {
  struct Case {
    const char* what;
    bool toolbarOff;
    Rect view;
    int rowTop;
  } cases[] = {
      {"hidden layout", false, Rect{0, 18, 224, H - 18}, 2},
      {"toolbar off", true, Rect{0, 25, 224, H - 25}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct Row : Favorites {
      void TestBody() override {}
    } row;
    // Keeps the pointer away from the top edge, so that the tick below hides the toolbar.
    row.pointerAt(500, 400);
    row.act(Action::Toggle);
    row.tick();  // the hidden layout: the countdown was below 2
    row.act(Action::Fold);
    if (c.toolbarOff) row.act(Action::ToolbarOff);
    ASSERT_FALSE(row.toolbarShown());
    ASSERT_EQ(row.v.main.收藏夹浏览框->rect(), c.view);
    // Saved just before unfolding, so any layout applied by Unfold would show as a difference in
    // either row.
    const Rect mainView = row.v.main.超文本浏览框1->rect();
    row.act(Action::Unfold);
    EXPECT_FALSE(row.toolbarShown());
    EXPECT_EQ(row.v.main.收藏夹浏览框->rect(), c.view);
    // The row is at 2 in both cases: switching the toolbar off while folded moves only the two
    // views, so the row stays where the hidden layout put it.
    for (platform::Unit* u : row.panelRow()) EXPECT_EQ(u->rect().top, c.rowTop);
    EXPECT_EQ(row.v.main.超文本浏览框1->rect(), mainView);
    EXPECT_EQ(row.state(), Panel::Open);
  }
}

// Changes the folder between three ways of going there: the first opening, the 超级3 button and a
// reopening. A path remembered from an earlier visit would fail the later checks.
TEST_F(Favorites, FavoritesFolderIsReadAfreshEachTime) {
  tk.filesFake.favorites = "/home/first/Favorites";
  act(Action::Toggle);
  EXPECT_EQ(favoritesView().navigations.back(), "/home/first/Favorites");
  tk.filesFake.favorites = "/home/second/Favorites";
  click(v.main.超级3);
  EXPECT_EQ(favoritesView().navigations.back(), "/home/second/Favorites");
  // This toggle closes the panel, so the next one opens it and navigates again.
  act(Action::Toggle);
  tk.filesFake.favorites = "/home/third/Favorites";
  act(Action::Toggle);
  EXPECT_EQ(favoritesView().navigations.back(), "/home/third/Favorites");
}

// The button goes straight to the favorites folder and not one level up: from
// /media/usb/sub/folder it does not stop at /media/usb/sub.
TEST_F(Favorites, UpReturnsToTheFavoritesFolderFromAnyPlace) {
  act(Action::Toggle);
  fake::as<fake::DriveSelector>(v.main.驱动器框2).choose("E");
  EXPECT_EQ(favoritesView().navigations.back(), "E:\\");
  favoritesView().arrive("file:///media/usb/sub/folder");
  click(v.main.超级3);
  EXPECT_EQ(favoritesView().navigations.back(), "/home/user/Favorites");
}

// The numbering runs opposite to the main toolbar: here 超级2 is Back and 超级1 is Forward, while
// 超级按钮1 is Back and 超级按钮2 is Forward.
TEST_F(Favorites, BackAndForwardActOnThePanelsView) {
  act(Action::Toggle);
  click(v.main.超级2);
  click(v.main.超级1);
  EXPECT_EQ(favoritesView().commands,
            (std::vector<platform::BrowserCommand>{platform::BrowserCommand::Back,
                                                   platform::BrowserCommand::Forward}));
  EXPECT_TRUE(mainView().commands.empty());
}

TEST_F(Favorites, ClosingKeepsThePageAndUnfoldingNeitherNavigatesNorMoves) {
  act(Action::Toggle);
  // Puts the view on a page other than the favorites folder, so a needless navigation while
  // unfolding would lose it visibly.
  favoritesView().arrive("file:///home/user/Favorites/sub");
  act(Action::Fold);
  // The layouts go on moving the folded panel.
  pointerAt(500, 10);
  tick();
  const auto navigations = favoritesView().navigations.size();
  const Rect placed = v.main.收藏夹浏览框->rect();
  const Changes moves = changesOf(laidOutUnits());
  act(Action::Unfold);
  EXPECT_EQ(favoritesView().navigations.size(), navigations);
  EXPECT_EQ(favoritesView().currentAddress(), "file:///home/user/Favorites/sub");
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), placed);
  // Only the moves are compared, because unfolding is meant to change visibility.
  EXPECT_EQ(changesOf(laidOutUnits()).moves, moves.moves);
  EXPECT_TRUE(toolbarShown());
}

// Opening shows the toolbar but leaves the countdown at "0", so with the pointer still away the
// next tick hides it again and moves the panel up.
TEST_F(Favorites, OpeningWithTheToolbarCheckedAppliesTheShownLayoutUntilTheNextTick) {
  pointerAt(500, 400);
  tick();  // hidden, countdown "0"
  ASSERT_FALSE(toolbarShown());
  act(Action::MenuToggle);
  EXPECT_TRUE(toolbarShown());
  // With H at 768 the view is 730 high and ends at 766, two rows above the bottom of the window.
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 36, 224, H - 38}));
  for (platform::Unit* u : panelRow()) EXPECT_EQ(u->rect().top, 24);
  EXPECT_EQ(v.main.超文本浏览框1->rect(), (Rect{0, 26, W, H - 26}));
  EXPECT_EQ(countdown(), "0");

  tick();
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 18, 224, H - 18}));
  for (platform::Unit* u : panelRow()) EXPECT_EQ(u->rect().top, 2);
  EXPECT_EQ(state(), Panel::Open);
}

TEST_F(Favorites, OpeningWithTheToolbarUncheckedAppliesTheHiddenLayout) {
  choose("工具栏");
  ASSERT_FALSE(checked("工具栏"));
  v.main.图片框1->setVisible(true);  // whatever showed it, opening hides it
  act(Action::Toggle);
  EXPECT_FALSE(toolbarShown());
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 18, 224, H - 18}));
  // The hidden layout does reach the bottom edge: 18 + 750 = 768.
  EXPECT_EQ(v.main.收藏夹浏览框->rect().top + v.main.收藏夹浏览框->rect().height, H);
  for (platform::Unit* u : panelRow()) EXPECT_EQ(u->rect().top, 2);
  EXPECT_EQ(v.main.超文本浏览框1->rect(), (Rect{0, 0, W, H}));
  // Ticks leave it there while the toolbar is off.
  pointerAt(500, 10);
  // With the item checked, a tick at this pointer position would bring the toolbar back; ten ticks
  // show that the unchecked item prevents it.
  tick(10);
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 18, 224, H - 18}));
}

// Moving down onto the panel's row does not count as staying at the toolbar, so the toolbar goes
// away and the row moves from 24 up to 2.
TEST_F(Favorites, PointerDownOntoThePanelRowStartsTheCountdown) {
  pointerAt(500, 10);
  act(Action::Toggle);
  tick();
  ASSERT_TRUE(toolbarShown());
  pointerAt(100, 34);  // on the row, which lies at window rows 24 to 44
  // The toolbar outlasts 298 ticks and goes on the next, in line with a count from 300 that ends
  // below two: 300 - 298 is 2, and 300 - 299 is 1.
  tick(298);
  EXPECT_TRUE(toolbarShown());
  for (platform::Unit* u : panelRow()) EXPECT_EQ(u->rect().top, 24);
  tick();
  EXPECT_FALSE(toolbarShown());
  for (platform::Unit* u : panelRow()) EXPECT_EQ(u->rect().top, 2);
  EXPECT_EQ(v.main.收藏夹浏览框->rect().top, 18);
  EXPECT_EQ(state(), Panel::Open);
}

TEST_F(Favorites, FoldingThenTogglingThenTogglingClosesTheTabToo) {
  act(Action::Toggle);
  act(Action::Fold);
  // Forgets the navigation of the first opening, so the comparison below sees only the one made by
  // reopening from the folded state.
  favoritesView().navigations.clear();
  act(Action::Toggle);
  EXPECT_EQ(state(), Panel::OpenWithTab);
  EXPECT_EQ(favoritesView().navigations, std::vector<std::string>{"/home/user/Favorites"});
  act(Action::Toggle);
  EXPECT_EQ(state(), Panel::Closed);
  EXPECT_FALSE(v.main.超级5->visible());
}

// Switching the toolbar off closes an open panel, but a folded one is left folded with its tab
// still usable.
TEST_F(Favorites, ToolbarOffWhileFoldedKeepsTheTab) {
  act(Action::Toggle);
  act(Action::Fold);
  act(Action::ToolbarOff);
  EXPECT_EQ(state(), Panel::Folded);
  EXPECT_TRUE(v.main.超级5->visible());
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 25, 224, H - 25}));
}

TEST_F(Favorites, ToolbarOffWhileOpenLeavesTheMainViewFilling) {
  act(Action::Toggle);
  act(Action::ToolbarOff);
  EXPECT_EQ(state(), Panel::Closed);
  EXPECT_EQ(v.main.超文本浏览框1->rect(), (Rect{0, 0, W, H}));
  // The view ends at 36 here, not at 25 as in the folded case, because closing an open panel is
  // followed by one more move of the view.
  EXPECT_EQ(v.main.收藏夹浏览框->rect(), (Rect{0, 36, 224, H - 36}));
  choose("工具栏");
  EXPECT_EQ(state(), Panel::Closed) << "turning the toolbar on does not reopen the panel";
}

// Each pass opens and closes, so the next value starts from a closed panel. The value "300"
// extends the check to a running countdown.
TEST_F(Favorites, ToggleWithTheCountdownBelowTwoDoesNotTouchIt) {
  for (const char* value : {"", "0", "1", "300"}) {
    SCOPED_TRACE(value);
    countdown() = value;
    act(Action::Toggle);
    act(Action::Toggle);
    EXPECT_EQ(countdown(), value);
  }
}

}  // namespace
}  // namespace zelmora::testing
