#pragma once
// When a page whose web process died comes back by itself, and when that is a crash loop.

#include <cstdint>
#include <string_view>

namespace zelmora::webview {

// Whether a page whose web process died is loaded again by itself. The first death reloads;
// a death before the reloaded page has stayed up for `window` is a crash loop and gives up
// (the caller shows its error page); once it has stayed up that long, a death reloads again.
// Times are monotonic microseconds.
class CrashRecovery {
 public:
  static constexpr std::int64_t kDefaultWindowUs = 10'000'000;
  explicit CrashRecovery(std::int64_t windowUs = kDefaultWindowUs) : windowUs_(windowUs) {}

  // The user (or the program for the user) went somewhere: the next death reloads.
  void reset() { state_ = State::Calm; }
  // A page committed at now; counts only for the page an automatic reload brought back.
  void pageUp(std::int64_t nowUs);
  // The web process died at now: true = reload the page, false = give up.
  bool died(std::int64_t nowUs);

 private:
  enum class State { Calm, Reloading, Up, GaveUp };
  std::int64_t windowUs_;
  State state_ = State::Calm;
  std::int64_t upSinceUs_ = 0;
};

// The window of CrashRecovery from a setting's text in milliseconds (for tests); empty or not
// a whole number from 1 to 3600000 gives the default.
std::int64_t crashWindowUs(std::string_view setting);

}  // namespace zelmora::webview
