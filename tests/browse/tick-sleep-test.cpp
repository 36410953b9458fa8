// 时钟1 sleeps while its tick cannot change anything: a recorded pointer path replayed with the
// pointer tracked from events (the timer may sleep) and untracked (it ticks all the time) gives
// the same layout changes after the same number of ticks, with far fewer ticks taken.

#include <string>
#include <utility>
#include <vector>

#include "browse/toolbar.h"
#include "tests/browse/browse-fixture.h"

namespace zelmora::testing {
namespace {

constexpr int kPeriodMs = platform::kShortestTimerPeriodMs;

// What the user does at a moment: move the pointer there, or choose a menu item.
struct Step {
  int atMs;
  int x = 0;
  int y = 0;
  const char* choose = nullptr;
};

// Where the pointer is as the tick routine sees it: in the top band, in the corner.
std::pair<bool, bool> zone(int x, int y) {
  return {y < browse::kTopBand, x < browse::kTopBand && y < browse::kTopBand};
}

// A tick that changed something: after which step that changed the pointer's zone or chose an
// item (a move within one zone changes nothing a tick sees, and lands between ticks at any
// phase), how many ticks after it, and what then.
struct Change {
  int step;
  int tickAfterStep;
  browse::TickState state;
  bool operator==(const Change&) const = default;
};

struct Replay {
  std::vector<Change> changes;
  int ticks = 0;
};

// A viewer to replay a path on, two of which run side by side in one test.
class Rig : public BrowseTest {
 public:
  void TestBody() override {}
  // Runs the path on a millisecond clock: each step happens, then the event it makes reaches
  // the program; 时钟1 ticks every period from its last start while it runs.
  Replay replay(const std::vector<Step>& path, int untilMs, bool tracked) {
    tk.screenFake.tracked = tracked;
    auto& timer = fake::as<fake::Timer>(v.main.时钟1);
    Replay out;
    int nextTick = kPeriodMs;
    int step = -1;
    int ticksSinceStep = 0;
    std::size_t next = 0;
    auto tickOnce = [&] {
      const browse::TickState before = browse::tickState(v.browseView);
      ++out.ticks;
      ++ticksSinceStep;
      timer.fire();
      const browse::TickState after = browse::tickState(v.browseView);
      if (after != before) out.changes.push_back({step, ticksSinceStep, after});
    };
    for (int now = 0; now <= untilMs; ++now) {
      while (next < path.size() && path[next].atMs == now) {
        const Step& s = path[next];
        const platform::Point was = tk.screenFake.at;
        if (s.choose || zone(s.x, s.y) != zone(was.x, was.y)) {
          step = static_cast<int>(next);
          ticksSinceStep = 0;
        }
        ++next;
        if (s.choose) {
          choose(s.choose);
        } else {
          pointerAt(s.x, s.y);
        }
        const bool asleep = timer.interval() == 0;
        // The event's own tick, when 时钟1 slept, is the first tick after the step.
        if (asleep) {
          const int before = out.ticks;
          const browse::TickState state = browse::tickState(v.browseView);
          ++ticksSinceStep;
          tk.screenFake.event();
          // The wake-up ran one tick through the binding table.
          out.ticks = before + 1;
          const browse::TickState after = browse::tickState(v.browseView);
          if (after != state) out.changes.push_back({step, ticksSinceStep, after});
          nextTick = now + kPeriodMs;
        } else {
          tk.screenFake.event();
        }
      }
      if (timer.interval() > 0 && now >= nextTick) {
        tickOnce();
        nextTick += kPeriodMs;
      }
    }
    return out;
  }
};

class TickSleep : public BrowseTest {};

const std::vector<Step> kPath = {
    {100, 500, 200},             // down in the page
    {2000, 500, 10},             // up into the band: the toolbar comes down
    {2050, 480, 12},             // resting in the band
    {3000, 500, 300},            // out: the countdown runs
    {4000, 520, 320},            // moving about while it runs
    {9500, 10, 10},              // the corner, in the band
    {9600, 0, 0, "菜单可透明"},  // the menu button now hides with the countdown
    {9700, 600, 500},            // away: toolbar and button go after the countdown
    {16000, 12, 12},             // the corner again: the button and the toolbar come
    {16100, 600, 500},           // and go
    {21000, 0, 0, "工具栏"},     // toolbar off: the view fills the window at once
    {21500, 500, 5},             // the band no longer brings it
};

TEST(TickSleepReplay, SleepingTicksGiveTheSameChangesAfterTheSameTicks) {
  Rig ticking;
  Rig sleepy;
  const Replay always = ticking.replay(kPath, 26000, /*tracked=*/false);
  const Replay sleeping = sleepy.replay(kPath, 26000, /*tracked=*/true);

  ASSERT_FALSE(always.changes.empty());
  ASSERT_EQ(sleeping.changes.size(), always.changes.size());
  for (std::size_t i = 0; i < always.changes.size(); ++i) {
    SCOPED_TRACE("change " + std::to_string(i) + " after step " +
                 std::to_string(always.changes[i].step));
    EXPECT_EQ(sleeping.changes[i].step, always.changes[i].step);
    EXPECT_EQ(sleeping.changes[i].tickAfterStep, always.changes[i].tickAfterStep);
    EXPECT_EQ(sleeping.changes[i].state.countdown, always.changes[i].state.countdown);
    EXPECT_EQ(sleeping.changes[i].state.toolbarShown, always.changes[i].state.toolbarShown);
    EXPECT_EQ(sleeping.changes[i].state.menuButtonShown, always.changes[i].state.menuButtonShown);
    EXPECT_EQ(sleeping.changes[i].state.mainView, always.changes[i].state.mainView);
    EXPECT_EQ(sleeping.changes[i].state.favoritesView, always.changes[i].state.favoritesView);
    EXPECT_EQ(sleeping.changes[i].state.rowTop, always.changes[i].state.rowTop);
  }
  // Every tick taken changed something, but for the one that found nothing changed and the
  // one each step's event gave: the countdown's ticks are all taken, idle stretches are not.
  EXPECT_LE(sleeping.ticks, static_cast<int>(sleeping.changes.size() + 2 * kPath.size() + 1));
  EXPECT_GT(always.ticks, 2 * sleeping.ticks);
}

TEST_F(TickSleep, UntrackedPointerNeverSleeps) {
  // Over a button or outside the windows nothing says the pointer moved: ask it every tick.
  tk.screenFake.tracked = false;
  auto& timer = fake::as<fake::Timer>(v.main.时钟1);
  tick(50);
  EXPECT_GT(timer.interval(), 0);
  EXPECT_TRUE(tk.screenFake.afterEvent.empty());
}

TEST_F(TickSleep, AWakingEventTicksAtOnceAndRestartsTheTimer) {
  tk.screenFake.tracked = true;
  auto& timer = fake::as<fake::Timer>(v.main.时钟1);
  const int period = timer.interval();
  tick(3);  // settles: hidden layout, countdown 0
  ASSERT_EQ(timer.interval(), 0) << "a settled tick stops 时钟1";
  ASSERT_EQ(tk.screenFake.afterEvent.size(), 1u);
  pointerAt(500, 10);
  tk.screenFake.event();
  EXPECT_TRUE(toolbarShown()) << "the event's own tick showed the toolbar";
  EXPECT_EQ(countdown(), "300");
  EXPECT_EQ(timer.interval(), period);
}

}  // namespace
}  // namespace zelmora::testing
