/*
 * Drives a CrashRecovery through lists of timed events and checks whether each died() answers with
 * a reload or gives up. Times are passed in as microseconds, so an hour between deaths takes no
 * waiting. The events of a case build on each other: pageUp() after a reload starts the stretch
 * that the next death is measured against. A second test checks how the text of the window setting
 * becomes microseconds.
 */
#include "webview/crash-recovery.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora::webview {
namespace {

TEST(CrashRecovery, ReloadsAgainOnlyAfterTheReloadedPageStayedUp) {
  constexpr std::int64_t s = 1'000'000;
  enum Step { Die, Up, Reset };
  struct Event {
    Step step;
    std::int64_t at;
    bool reloads = false;  // for Die: what died() must answer
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  // The window is 10 s. Up at 1 s and dead at 11 s is exactly 10 s, which is enough; one
  // microsecond less is not.
  const Case cases[] = {
      {"the first death reloads", {{Die, 0, true}}},
      {"a second death soon after the reload gives up",
       {{Die, 0, true}, {Up, 1 * s}, {Die, 5 * s, false}}},
      {"a reload that dies before its page is up gives up", {{Die, 0, true}, {Die, 20 * s, false}}},
      {"up for the whole window: reloads again",
       {{Die, 0, true}, {Up, 1 * s}, {Die, 11 * s, true}, {Up, 12 * s}, {Die, 22 * s, true}}},
      {"one microsecond short of the window gives up",
       {{Die, 0, true}, {Up, 1 * s}, {Die, 11 * s - 1, false}}},
      {"a tenth death an hour later reloads",
       {{Die, 0, true},
        {Up, s},
        {Die, 100 * s, true},
        {Up, 101 * s},
        {Die, 200 * s, true},
        {Up, 201 * s},
        {Die, 300 * s, true},
        {Up, 301 * s},
        {Die, 400 * s, true},
        {Up, 401 * s},
        {Die, 500 * s, true},
        {Up, 501 * s},
        {Die, 600 * s, true},
        {Up, 601 * s},
        {Die, 700 * s, true},
        {Up, 701 * s},
        {Die, 800 * s, true},
        {Up, 801 * s},
        {Die, 3600 * s, true}}},
      {"after giving up, deaths keep giving up",
       {{Die, 0, true}, {Die, s, false}, {Up, 2 * s}, {Die, 60 * s, false}}},
      {"the user going somewhere starts afresh",
       {{Die, 0, true}, {Die, s, false}, {Reset, 2 * s}, {Die, 3 * s, true}}},
      {"a page coming up without a reload changes nothing",
       {{Up, 0}, {Die, 1 * s, true}, {Up, 2 * s}, {Die, 3 * s, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrashRecovery recovery(10 * s);
    int index = 0;
    for (const Event& e : c.events) {
      SCOPED_TRACE("event " + std::to_string(index++));
      switch (e.step) {
        case Die: EXPECT_EQ(recovery.died(e.at), e.reloads); break;
        case Up: recovery.pageUp(e.at); break;
        // Only reset() lifts a give-up: without it, a page up at 2 s and a death at 60 s still get
        // no reload.
        case Reset: recovery.reset(); break;
      }
    }
  }
}

TEST(CrashRecovery, WindowSettingInMilliseconds) {
  struct Case {
    const char* setting;
    std::int64_t expectedUs;
  };
  // Whole numbers from 1 to 3600000 are multiplied by 1000. Empty, zero, negative, too large or
  // with a unit, the setting falls back to 10 s.
  const Case cases[] = {
      {"3000", 3'000'000}, {"1", 1000},        {"3600000", 3'600'000'000},
      {"", 10'000'000},    {"0", 10'000'000},  {"3600001", 10'000'000},
      {"-5", 10'000'000},  {"2s", 10'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(crashWindowUs(c.setting), c.expectedUs);
  }
}

}  // namespace
}  // namespace zelmora::webview
