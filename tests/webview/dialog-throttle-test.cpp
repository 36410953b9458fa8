/*
 * Plays timed opens, closes and page changes into a DialogThrottle and checks its answer to each
 * open: show, show with the block box, or refuse. The clock is an argument in microseconds, so no
 * case waits. State carries over within a case, where a close decides how the next open is
 * answered, and each case starts with a new throttle.
 */
#include "webview/dialog-throttle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelmora::webview {
namespace {

TEST(DialogThrottle, OffersToBlockFromTheSecondDialogWithinASecond) {
  constexpr std::int64_t ms = 1000;
  using A = DialogThrottle::Answer;
  enum Step { Open, Close, CloseBlocking, NewPage, Leave };
  struct Event {
    Step step;
    std::int64_t at;
    A answer = A::Show;  // for Open
    int busy = -1;       // busy() right after the step: 1 or 0; -1 not looked at
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  // The limit is one second after the close at 100 ms: an open at 1099 ms is 999 ms later and gets
  // the block box, one at 1100 ms does not.
  const Case cases[] = {
      {"one dialog is shown plainly", {{Open, 0, A::Show, true}, {Close, 500 * ms, A::Show, true}}},
      {"the second within a second offers the block box",
       {{Open, 0, A::Show, true}, {Close, 100 * ms}, {Open, 1099 * ms, A::ShowWithBlock, true}}},
      {"the second a second or more later does not",
       {{Open, 0}, {Close, 100 * ms}, {Open, 1100 * ms, A::Show, true}}},
      {"a second counts from the close, not the open",
       {{Open, 0}, {Close, 5000 * ms}, {Open, 5500 * ms, A::ShowWithBlock, true}}},
      {"once blocked, every later dialog is refused",
       {{Open, 0},
        {Close, 10 * ms},
        {Open, 20 * ms, A::ShowWithBlock},
        {CloseBlocking, 30 * ms},
        {Open, 40 * ms, A::Refuse, true},
        {Open, 90000 * ms, A::Refuse, false}}},
      {"a new page starts afresh",
       {{Open, 0},
        {Close, 10 * ms},
        {Open, 20 * ms, A::ShowWithBlock},
        {CloseBlocking, 30 * ms},
        {NewPage, 40 * ms, A::Show, false},
        {Open, 50 * ms, A::Show, true}}},
      {"leaving the page refuses its dialogs",
       {{Leave, 0, A::Show, false}, {Open, 10 * ms, A::Refuse, false}}},
      {"busy ends a second after the last close",
       {{Open, 0}, {Close, 100 * ms, A::Show, true}, {NewPage, 1099 * ms, A::Show, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogThrottle throttle;
    int index = 0;
    for (const Event& e : c.events) {
      SCOPED_TRACE("event " + std::to_string(index++));
      switch (e.step) {
        case Open: EXPECT_EQ(throttle.open(e.at), e.answer); break;
        case Close: throttle.closed(e.at, false); break;
        case CloseBlocking: throttle.closed(e.at, true); break;
        case NewPage: throttle.newPage(); break;
        case Leave: throttle.refuseAll(); break;
      }
      // Asked at the time of the step itself. A refused open does not make the throttle busy: at
      // 40 ms it is busy from the close at 30 ms, and at 90 s no longer.
      if (e.busy >= 0) {
        EXPECT_EQ(throttle.busy(e.at), e.busy == 1);
      }
    }
  }
}

}  // namespace
}  // namespace zelmora::webview
