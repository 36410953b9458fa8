/*
 * Decides between reloading a page and giving up after its web process dies. died() enters
 * Reloading, pageUp() then starts the clock, and the next died() compares the time passed with the
 * window.
 */
#include "webview/crash-recovery.h"

#include "webview/whole-number.h"

namespace zelmora::webview {

void CrashRecovery::pageUp(std::int64_t nowUs) {
  // Commits in other states are ignored, so a later navigation within the page does not restart
  // the clock.
  if (state_ != State::Reloading) return;
  state_ = State::Up;
  upSinceUs_ = nowUs;
}

bool CrashRecovery::died(std::int64_t nowUs) {
  switch (state_) {
    case State::Calm: break;
    case State::Up:
      // With the default window, a page up at 5 s that dies at 15 s is reloaded; at 14.9 s it
      // gives up.
      if (nowUs - upSinceUs_ >= windowUs_) break;
      state_ = State::GaveUp;
      return false;
    case State::Reloading:  // the reload itself died before its page was up
    case State::GaveUp: state_ = State::GaveUp; return false;
  }
  state_ = State::Reloading;
  return true;
}

std::int64_t crashWindowUs(std::string_view setting) {
  auto value = wholeNumber(setting);
  if (!value || *value < 1 || *value > 3'600'000) return CrashRecovery::kDefaultWindowUs;
  return static_cast<std::int64_t>(*value) * 1000;
}

}  // namespace zelmora::webview
