// 时钟2 through the binding table sleeps while its tick can do nothing (a player that is not
// stopped, or stopped with no row to step to) and runs again when the player's status changes
// or the user does something; the rows still step on one tick after each stop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bindings.h"
#include "app/viewer-state.h"
#include "tests/fake/fake-toolkit.h"

namespace zelmora {
namespace {

constexpr int kPeriod = 100;

class WatchSleep : public testing::Test {
 protected:
  void SetUp() override {
    tk.filesFake.programDir = "/nonexistent-zelmora-folder";
    bind(v);
    timer().setInterval(kPeriod);  // as the start-up sets it
  }
  fake::ReportList& list() { return fake::as<fake::ReportList>(v.main.超级列表框1); }
  fake::MediaPlayer& player() { return fake::as<fake::MediaPlayer>(v.main.播放器1); }
  fake::Timer& timer() { return fake::as<fake::Timer>(v.main.时钟2); }
  bool running() { return timer().interval() == kPeriod; }

  fake::Toolkit tk;
  Viewer v{tk};
};

TEST_F(WatchSleep, AnIdlePlayerLetsTheTimerSleepUntilItsStatusChanges) {
  timer().fire();  // 就绪: nothing to step on
  EXPECT_FALSE(running());
  EXPECT_TRUE(tk.screenFake.afterEvent.empty()) << "only the player can wake it";
  tk.screenFake.event();
  EXPECT_FALSE(running());
  player().setURL("/m/a.mp3");  // the user plays a row
  EXPECT_TRUE(running());
}

TEST_F(WatchSleep, EachStopStillStepsOnAtTheNextTick) {
  list().insertRow(list().rowCount(), "/m/a.mp3", 0);
  list().insertRow(list().rowCount(), "/m/b.mp3", 0);
  list().insertRow(list().rowCount(), "/m/c.mp3", 0);
  list().setSelection(2);
  list().rowActivated.raise();  // plays c
  timer().fire();
  ASSERT_FALSE(running()) << "playing: the tick can do nothing";

  std::vector<std::string> played;
  for (int song = 0; song < 4; ++song) {
    SCOPED_TRACE(song);
    player().stop();  // the song ends
    ASSERT_TRUE(running()) << "a stop wakes the timer";
    timer().fire();
    played.push_back(player().URL());
    EXPECT_FALSE(running()) << "stepped on and playing again: asleep";
    timer().fire(10);  // asleep: no tick steps twice
    EXPECT_EQ(player().URL(), played.back());
  }
  EXPECT_EQ(played, (std::vector<std::string>{"/m/b.mp3", "/m/a.mp3", "/m/c.mp3", "/m/b.mp3"}));
}

TEST_F(WatchSleep, StoppedWithNoRowsWaitsForTheUser) {
  player().setURL("/m/gone.mp3");
  player().stop();
  ASSERT_TRUE(running());
  timer().fire();  // steps to no row: the empty text, still stopped
  ASSERT_EQ(player().URL(), "");
  timer().fire();  // nothing moved this time
  EXPECT_FALSE(running());
  ASSERT_EQ(tk.screenFake.afterEvent.size(), 1u);
  list().insertRow(list().rowCount(), "/m/new.mp3", 0);  // the user adds a row: an event
  tk.screenFake.event();
  EXPECT_TRUE(running());
  // No row is selected, so stepping on still finds none: asleep again, not ticking in vain.
  timer().fire();
  EXPECT_EQ(player().URL(), "");
  EXPECT_FALSE(running());
  list().setSelection(0);
  list().rowActivated.raise();  // the user plays it
  EXPECT_TRUE(running());
}

}  // namespace
}  // namespace zelmora
