// The address box, the first-click selection and the browser commands on the main view.

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "search/boxes.h"
#include "search/dispatch.h"
#include "tests/browse/browse-fixture.h"

namespace zelmora::testing {
namespace {

using platform::BrowserCommand;

// Drives the address box, the toolbar buttons and the drive selectors through fake units and
// checks which address or command each web view was given. A test acts through the fixture's
// helpers or by raising a unit's event; the bound handlers run, and the result is read from what
// the fake views recorded. Each test has its own viewer, but the cases of a table share it, so
// recorded state is cleared or compared with its earlier size between cases.
class AddressBox : public BrowseTest {};

// Key 13 alone goes, with each modifier tried; 10 does not count as Enter. The value of press
// tells whether the key was swallowed, and keysReached counts the keys that got through to the
// box, so the two must disagree.
TEST_F(AddressBox, EnterGoesAndIsSwallowedWhateverTheModifiers) {
  struct Case {
    unsigned key;
    unsigned modifiers;
    bool goes;
  } cases[] = {
      {13, platform::kNoModifier, true},
      {13, platform::kShift, true},
      {13, platform::kControl, true},
      {13, platform::kAlt, true},
      {13, platform::kShift | platform::kControl, true},
      {10, platform::kNoModifier, false},
      {65, platform::kNoModifier, false},
      {65, platform::kControl, false},
      {9, platform::kNoModifier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "key " << c.key << " modifiers " << c.modifiers);
    box().userTypes("http://127.0.0.1/page");
    // The list of navigations grows over the cases, so each case checks the difference: one more
    // entry if it goes, none otherwise.
    const auto navigations = mainView().navigations.size();
    const int reached = box().keysReached;
    EXPECT_EQ(box().press(c.key, c.modifiers), c.goes);
    EXPECT_EQ(box().keysReached - reached, c.goes ? 0 : 1);
    ASSERT_EQ(mainView().navigations.size(), navigations + (c.goes ? 1 : 0));
    if (c.goes) {
      EXPECT_EQ(mainView().navigations.back(), "http://127.0.0.1/page");
    }
    // Once gone, the page has the keys (and the box no longer holds the toolbar in view).
    EXPECT_EQ(mainView().focused, c.goes);
    // Without this reset, the focus gained by the fifth case would still be set for key 10 and
    // fail its check.
    mainView().focused = false;
  }
}

TEST_F(AddressBox, GoOpensAddressesAsTypedHostsAsHttpAndSearchesWords) {
  search::setUpSearch(v.searchView);  // 网页搜索, 百度 chosen, the default hosts
  const std::string existing = ::testing::TempDir() + "zelmora-typed-file.txt";
  { std::ofstream(existing) << "x"; }
  struct Case {
    std::string text;
    std::string navigated;
  } cases[] = {
      {"C:\\", "C:\\"},
      {"/opt/t/动画.swf", "/opt/t/动画.swf"},
      {"http://127.0.0.1/?q=中文", "http://127.0.0.1/?q=中文"},
      {existing, existing},
      {"127.0.0.1", "http://127.0.0.1"},
      {"127.0.0.1:8080/a", "http://127.0.0.1:8080/a"},
      {" www.example.com ", "http://www.example.com"},
      {"小猫 cat", "http://www.baidu.com/s?cl=3&wd=小猫 cat"},
      {"  spaced  ", "http://www.baidu.com/s?cl=3&wd=  spaced  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    box().userTypes(c.text);
    click(v.main.超级按钮8);
    ASSERT_FALSE(mainView().navigations.empty());
    EXPECT_EQ(mainView().navigations.back(), c.navigated);
    // Emptied so that the size of 1 below counts the Enter press alone; button and Enter must lead
    // to the same address.
    mainView().navigations.clear();
    box().press(13, platform::kShift);
    ASSERT_EQ(mainView().navigations.size(), 1u);
    EXPECT_EQ(mainView().navigations.back(), c.navigated);
    EXPECT_EQ(box().text(), c.text) << "the box keeps the typed text until the view moves";
  }
  // An empty box (an address, as typed) leaves the page where it is, by button and by Enter.
  const auto before = mainView().navigations.size();
  box().userTypes("");
  click(v.main.超级按钮8);
  EXPECT_TRUE(box().press(13, platform::kNoModifier));
  EXPECT_EQ(mainView().navigations.size(), before);
  EXPECT_TRUE(favoritesView().navigations.empty());
  // The count covers the whole test, so typing through userTypes must not add to it either.
  EXPECT_EQ(box().setTextCalls, 0) << "going does not rewrite the box";
  std::remove(existing.c_str());
}

// The encoded engine takes every UTF-8 byte as %XX, plain letters included: 小 is E5 B0 8F, 猫 is E7
// 8C AB, the space 20 and cat 63 61 74. The other two URLs carry the words as typed.
TEST_F(AddressBox, WordsGoToTheChosenEngineAsTheSearchButtonWould) {
  search::setUpSearch(v.searchView);
  auto& categories = fake::as<fake::ComboBox>(v.main.搜索分类组合框);
  auto& engines = fake::as<fake::ComboBox>(v.main.搜索商组合框);
  struct Case {
    int category;
    int engine;
    std::string url;
  } cases[] = {
      {0, 7, "http://www.youdao.com/search?q=小猫 cat"},
      // An encoded entry: the URL carries the encoded form, the box gets the words back.
      {0, 9, "http://www.bing.com/results.aspx?q=%E5%B0%8F%E7%8C%AB%20%63%61%74"},
      {1, 0, "http://image.baidu.com/i?ct=201326592&cl=2&lm=-1&tn=baiduimage&pv=&word=小猫 cat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Both selections are set in every case, so nothing depends on what the previous case chose.
    categories.choose(c.category);
    engines.setSelection(c.engine);
    box().userTypes("小猫 cat");
    box().press(13, platform::kNoModifier);
    EXPECT_EQ(mainView().navigations.back(), c.url);
    // The address that was opened must also be the one kept in the viewer's values.
    EXPECT_EQ(v.values.searchUrl, c.url);
    EXPECT_EQ(box().text(), "小猫 cat");
  }
}

// An arrival overwrites whatever the box holds, even a query the user has typed but not sent.
TEST_F(AddressBox, FollowsEveryNavigationOfTheMainView) {
  box().userTypes("a query the user typed");
  mainView().arrive("http://127.0.0.1/first");
  EXPECT_EQ(box().text(), "http://127.0.0.1/first");
  // The same event twice for one page gives the same result.
  mainView().arrive("http://127.0.0.1/first");
  EXPECT_EQ(box().text(), "http://127.0.0.1/first");
  mainView().arrive("file:///opt/t/动画.swf");
  EXPECT_EQ(box().text(), "file:///opt/t/动画.swf");
  // An empty address is copied like the others; the old one must not linger in the box.
  mainView().arrive("");
  EXPECT_EQ(box().text(), "");
}

TEST_F(AddressBox, TheFavoritesViewDoesNotDriveTheBox) {
  box().userTypes("typed");
  favoritesView().arrive("file:///home/user/Favorites");
  EXPECT_EQ(box().text(), "typed");
}

// Rows 0 to 4 of the screen arm the label and row 5 is the first that does not.
TEST_F(AddressBox, ToolbarTopRowsArmTheLabel) {
  struct Case {
    int pointerY;
    bool armed;
  } cases[] = {{0, true}, {2, true}, {4, true}, {5, false}, {6, false}, {20, false}};
  auto& toolbar = fake::as<fake::Panel>(v.main.图片框1);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "screen y " << c.pointerY);
    // Hidden before each case, so a visible label can only come from this case's move.
    v.main.透明标签1->setVisible(false);
    pointerAt(400, c.pointerY);
    // A higher count afterwards proves that the handler asked the screen for the pointer instead
    // of using the event's coordinates.
    const int reads = tk.screenFake.pointerReads;
    // The event's own coordinates say the opposite; only the pointer read now counts.
    toolbar.mouseMoved.raise(400, c.armed ? 30 : 0, platform::kNoModifier);
    EXPECT_EQ(v.main.透明标签1->visible(), c.armed);
    EXPECT_GT(tk.screenFake.pointerReads, reads);
  }
}

TEST_F(AddressBox, ArmedLabelSelectsTheWholeTextOnceThenDisarms) {
  ASSERT_FALSE(v.main.透明标签1->visible()) << "hidden at start";
  box().userTypes("http://127.0.0.1/long/address");
  pointerAt(300, 3);
  fake::as<fake::Panel>(v.main.图片框1).mouseMoved.raise(300, 1, platform::kNoModifier);
  ASSERT_TRUE(v.main.透明标签1->visible());
  // Arming only shows the label; focus and selection must wait for the press on it.
  EXPECT_FALSE(box().focused);
  EXPECT_FALSE(box().allSelected);

  v.main.透明标签1->leftButtonDown.raise();
  EXPECT_TRUE(box().focused);
  EXPECT_TRUE(box().allSelected);
  EXPECT_FALSE(v.main.透明标签1->visible());
  EXPECT_EQ(box().text(), "http://127.0.0.1/long/address");
}

// Row 20 is past the arming rows but inside the toolbar's 30-row band, so the 400 ticks keep the
// toolbar up and only the label's own state is tested. Neither the move nor the ticks may hide it.
TEST_F(AddressBox, LabelStaysArmedUntilPressed) {
  pointerAt(300, 0);
  fake::as<fake::Panel>(v.main.图片框1).mouseMoved.raise(300, 0, platform::kNoModifier);
  pointerAt(300, 20);
  fake::as<fake::Panel>(v.main.图片框1).mouseMoved.raise(300, 18, platform::kNoModifier);
  tick(400);
  EXPECT_TRUE(v.main.透明标签1->visible());
}

TEST_F(AddressBox, ButtonsSendTheirCommandToTheMainView) {
  struct Case {
    const char* name;
    // A callable lets the buttons and the menu item share one table.
    std::function<void()> act;
    BrowserCommand command;
  } cases[] = {
      {"超级按钮1 后退", [&] { click(v.main.超级按钮1); }, BrowserCommand::Back},
      {"超级按钮2 前进", [&] { click(v.main.超级按钮2); }, BrowserCommand::Forward},
      {"超级按钮3 停止", [&] { click(v.main.超级按钮3); }, BrowserCommand::Stop},
      {"超级按钮4 刷新", [&] { click(v.main.超级按钮4); }, BrowserCommand::Refresh},
      {"网页另存", [&] { choose("网页另存"); }, BrowserCommand::SaveAs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mainView().commands.clear();
    c.act();
    ASSERT_EQ(mainView().commands.size(), 1u);
    EXPECT_EQ(mainView().commands[0], c.command);
    EXPECT_TRUE(mainView().navigations.empty());
  }
  // This list is not cleared in the loop, so one check after it covers all five cases.
  EXPECT_TRUE(favoritesView().commands.empty());
}

// The two flags are tried in all four combinations, each button following its own. The table ends
// with both off, so a favorites view that did reach the buttons would show up as an enabled one.
TEST_F(AddressBox, BackAndForwardAreEnabledOnlyWhileTheHistoryHasAPageThere) {
  struct Case {
    bool back, forward;
  } cases[] = {{false, false}, {true, false}, {true, true}, {false, true}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "back " << c.back << " forward " << c.forward);
    mainView().historyIs(c.back, c.forward);
    EXPECT_EQ(v.main.超级按钮1->enabled(), c.back);
    EXPECT_EQ(v.main.超级按钮2->enabled(), c.forward);
  }
  // The favorites view's history is its own: it leaves the toolbar's buttons alone.
  favoritesView().historyIs(true, true);
  EXPECT_FALSE(v.main.超级按钮1->enabled());
  EXPECT_FALSE(v.main.超级按钮2->enabled());
}

TEST_F(AddressBox, HomeGoesToTheViewersStartPage) {
  struct Case {
    const char* name;
    std::string homePage;
    std::string goesTo;
  } cases[] = {
      {"1.txt named none", "", "about:blank"},
      {"an http start page", "http://127.0.0.1/start.html", "http://127.0.0.1/start.html"},
      {"a local start page as start-up mapped it", "/opt/zelmora\\lesson\\a.html",
       "/opt/zelmora\\lesson\\a.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Changed on a running viewer, so the click has to read the value at that moment. An empty one
    // means about:blank; the others are passed on verbatim, mixed separators included.
    v.values.homePage = c.homePage;
    mainView().navigations.clear();
    mainView().commands.clear();
    click(v.main.超级按钮5);
    EXPECT_EQ(mainView().navigations, std::vector<std::string>{c.goesTo});
    EXPECT_TRUE(mainView().commands.empty());
  }
}

TEST_F(AddressBox, DriveBoxesNavigateTheirViewToTheDriveRoot) {
  std::vector<std::string> roots;
  for (const char* letter : {"C", "D", "E", "Z"}) {
    SCOPED_TRACE(letter);
    roots.push_back(std::string(letter) + ":\\");
    fake::as<fake::DriveSelector>(v.main.驱动器框1).choose(letter);
    // A root that 驱动器框2 had sent to the main view would appear here as an extra entry on the next
    // letter.
    EXPECT_EQ(mainView().navigations, roots) << "驱动器框2 never drives the main view";
    fake::as<fake::DriveSelector>(v.main.驱动器框2).choose(letter);
    EXPECT_EQ(favoritesView().navigations, roots) << "驱动器框1 never drives the panel's view";
  }
}

}  // namespace
}  // namespace zelmora::testing
