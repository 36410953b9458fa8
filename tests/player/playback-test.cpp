// Playback: the row the user starts, "循环播放", the watch timer's step, and the panel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/viewer-state.h"
#include "player/playback.h"
#include "player/playlist.h"
#include "tests/fake/fake-toolkit.h"

namespace zelmora {
namespace {

using Rows = std::vector<std::string>;

// Binds the playback functions to fake widgets and plays the user's and the timer's part. They
// share the list's selection and the player's status: playSelectedRow sends the selected title to
// the player, and stepOnStop, run by each tick of 时钟2, acts only on a stopped player. It then
// moves the selection up one row, from the first to the last, and plays that row. A test therefore
// sets rows, activates one, stops the player and fires the timer, in that order.
class Playback : public testing::Test {
 protected:
  void SetUp() override {
    using namespace player;
    m().超级列表框1->rowActivated.bind([this] { playSelectedRow(v.playerView); });
    m().单选框1->clicked.bind([this] { resumePlayback(v.playerView); });
    m().时钟2->tick.bind([this] { stepOnStop(v.playerView); });
    m().全部删除按钮1->clicked.bind([this] { hideMusicPanel(v.playerView); });
    m().音乐->clicked.bind([this] { toggleMusicPanel(v.playerView); });
    m().菜单->item("音乐")->clicked.bind([this] { toggleMusicPanel(v.playerView); });
    m().时钟2->setInterval(100);
  }

  const MainWindow& m() { return v.main; }
  fake::ReportList& list() { return fake::as<fake::ReportList>(v.main.超级列表框1); }
  fake::MediaPlayer& player() { return fake::as<fake::MediaPlayer>(v.main.播放器1); }
  fake::Timer& timer() { return dynamic_cast<fake::Timer&>(*v.main.时钟2); }
  fake::Menu& menu() { return dynamic_cast<fake::Menu&>(*v.main.菜单); }

  void setRows(const Rows& rows) {
    list().clear();
    // Index -1 appends, so the rows keep the order of the argument.
    for (const auto& r : rows) list().insertRow(-1, r, player::kRowImage);
  }
  // The user double-clicks row i.
  void activate(int i) {
    list().setSelection(i);
    list().rowActivated.raise();
  }
  // The song ends; the next tick of 时钟2 runs.
  void songEnds() {
    // The stop has to come first: a tick that finds the player still playing changes nothing.
    player().stop();
    timer().fire();
  }

  fake::Toolkit tk;
  Viewer v{tk};
};

TEST_F(Playback, ActivatingARowPlaysItsTitle) {
  setRows({"/m/a.mp3", "http://127.0.0.1/b.mp3"});
  activate(1);
  EXPECT_EQ(player().urls, (Rows{"http://127.0.0.1/b.mp3"}));
  EXPECT_NE(player().status(), platform::kStatusStopped);

  // With nothing selected the title is empty, and that empty text still reaches the player.
  list().setSelection(-1);
  list().rowActivated.raise();
  EXPECT_EQ(player().urls.back(), "");
}

TEST_F(Playback, PlaybackWalksUpTheListAndWrapsFromTheFirstRowToTheLast) {
  struct Case {
    const char* what;
    Rows rows;
    int start;
    Rows played;  // what each song's end starts, in order
    std::vector<int> selections;
  };
  // From B at row 1 the first end selects row 0, A. The next wraps to row 2, C, and then come B
  // and A again. With a single row the wrap lands on the same row, so it repeats.
  const std::vector<Case> cases = {
      {"A B C with B selected", {"A", "B", "C"}, 1, {"A", "C", "B", "A"}, {0, 2, 1, 0}},
      {"row 0 of three", {"A", "B", "C"}, 0, {"C", "B"}, {2, 1}},
      {"one row plays again and again", {"only"}, 0, {"only", "only", "only"}, {0, 0, 0}},
      {"equal titles are rows of their own", {"X", "X"}, 1, {"X", "X"}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setRows(c.rows);
    player().urls.clear();
    activate(c.start);
    for (std::size_t i = 0; i < c.played.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      songEnds();
      EXPECT_EQ(player().URL(), c.played[i]);
      EXPECT_EQ(list().selection(), c.selections[i]);
      // Playing again: the ticks that follow do nothing.
      std::size_t written = player().urls.size();
      // A step that ignored the status would write five more URLs here and run through the list.
      timer().fire(5);
      EXPECT_EQ(player().urls.size(), written);
    }
  }
}

// Row 3 is playing but row 1 is selected, so the step goes to row 0; counting from the playing row
// would give r2.
TEST_F(Playback, TheStepStartsFromTheSelectionNotFromThePlayingRow) {
  setRows({"r0", "r1", "r2", "r3"});
  activate(3);
  list().setSelection(1);  // the user moves the selection while r3 plays
  songEnds();
  EXPECT_EQ(player().URL(), "r0");
  EXPECT_EQ(list().selection(), 0);
}

// The step sees only that the player is stopped and can't tell a user's stop from a song's end, so
// r1 is followed by r0.
TEST_F(Playback, AUserStopMovesOnLikeTheEndOfASong) {
  setRows({"r0", "r1", "r2"});
  activate(1);
  player().stop();  // the player's own stop button
  timer().fire();
  EXPECT_EQ(player().URL(), "r0");
}

// The selection stays at -1 instead of wrapping to the last row. The empty text does not start the
// player, so it is still stopped at the next tick and three ticks write three empty URLs.
TEST_F(Playback, WithNoSelectionEveryTickPlaysTheEmptyText) {
  for (const Rows& rows : {Rows{"A", "B"}, Rows{}}) {
    SCOPED_TRACE(rows.empty() ? "empty list" : "two rows, none selected");
    setRows(rows);
    player().urls.clear();
    player().stop();
    timer().fire(3);
    EXPECT_EQ(player().urls, (Rows{"", "", ""}));
    EXPECT_EQ(list().selection(), -1);
    EXPECT_EQ(player().status(), platform::kStatusStopped);
  }
}

TEST_F(Playback, APausedOrPlayingPlayerIsLeftAlone) {
  setRows({"A", "B", "C"});
  activate(2);
  timer().fire(3);
  player().pause();
  timer().fire(3);
  // Six ticks, three playing and three paused, add nothing to the one URL written by the
  // activation.
  EXPECT_EQ(player().urls, (Rows{"C"}));
  EXPECT_EQ(list().selection(), 2);
}

TEST_F(Playback, UnplayableRowsArePassedOverOneATick) {
  // A player that reports stopped at once for every URL, as it does for missing files.
  setRows({"good", "/missing.mp3", "http://127.0.0.1:1/x.mp3", "/etc/hostname"});
  activate(3);
  for (int i = 0; i < 3; ++i) {
    // The fake starts playing whatever it is given, so the stop makes each row look like one that
    // failed at once. Every tick then tries one more row, from row 3 up to row 0, without skipping
    // or retrying.
    player().stop();
    timer().fire();
  }
  EXPECT_EQ(player().urls,
            (Rows{"/etc/hostname", "http://127.0.0.1:1/x.mp3", "/missing.mp3", "good"}));
}

TEST_F(Playback, ListEditsBetweenTicksAreSeenByTheNextOne) {
  setRows({"A", "B", "C"});
  activate(2);
  player().stop();
  // The step must use the selection as it is at the tick. C has moved from row 2 to row 1, so the
  // next row up is B at row 0; a remembered index of 2 would replay C.
  list().deleteRow(0);  // now B C, C selected at 1
  timer().fire();
  EXPECT_EQ(player().URL(), "B");
  EXPECT_EQ(list().selection(), 0);
}

TEST_F(Playback, LoopButtonResumesOnlyAPausedOrStoppedPlayer) {
  setRows({"A"});
  activate(0);
  ASSERT_EQ(player().playState(), platform::kPlayStatePlaying);
  fake::as<fake::RadioButton>(m().单选框1).userClicks();
  EXPECT_EQ(player().playCalls, 0);

  player().pause();
  fake::as<fake::RadioButton>(m().单选框1).userClicks();
  EXPECT_EQ(player().playCalls, 1);
  // Resuming calls play() on the loaded media and writes no URL, which would start the song over.
  EXPECT_EQ(player().urls, (Rows{"A"}));

  player().stop();
  fake::as<fake::RadioButton>(m().单选框1).userClicks();
  EXPECT_EQ(player().playCalls, 2);

  // An empty status is neither paused nor stopped, so the click must leave the play count at 2.
  player().state = 0;  // no media yet
  player().statusText = "";
  fake::as<fake::RadioButton>(m().单选框1).userClicks();
  EXPECT_EQ(player().playCalls, 2);
}

TEST_F(Playback, ThePanelHidesAndTogglesAndMusicGoesOn) {
  ASSERT_FALSE(m().图片框2->visible());
  m().音乐->clicked.raise();
  EXPECT_TRUE(m().图片框2->visible());
  menu().choose("音乐");
  EXPECT_FALSE(m().图片框2->visible());
  menu().choose("音乐");
  EXPECT_TRUE(m().图片框2->visible());
  m().全部删除按钮1->clicked.raise();
  EXPECT_FALSE(m().图片框2->visible());
  // This button only hides: a second click on a hidden panel must not bring it back, as a toggle
  // would.
  m().全部删除按钮1->clicked.raise();
  EXPECT_FALSE(m().图片框2->visible());

  setRows({"A", "B"});
  activate(1);
  // Two toggles show the panel and hide it again, so the checks below run with it hidden while B
  // plays.
  m().音乐->clicked.raise();
  m().音乐->clicked.raise();
  ASSERT_FALSE(m().图片框2->visible());
  EXPECT_EQ(player().status(), "正在播放");
  EXPECT_EQ(timer().interval(), 100);
  // The timer keeps stepping behind the hidden panel: B at row 1 ends and A at row 0 starts.
  songEnds();
  EXPECT_EQ(player().URL(), "A");
  EXPECT_TRUE(m().播放器1->visible());  // hidden with its panel, not by itself
}

}  // namespace
}  // namespace zelmora
