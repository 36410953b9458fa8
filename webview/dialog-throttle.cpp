#include "webview/dialog-throttle.h"

namespace zelmora::webview {

DialogThrottle::Answer DialogThrottle::open(std::int64_t nowUs) {
  if (blocked_) return Answer::Refuse;
  open_ = true;
  return closedOnce_ && nowUs - lastClosedUs_ < kBurstUs ? Answer::ShowWithBlock : Answer::Show;
}

void DialogThrottle::closed(std::int64_t nowUs, bool block) {
  open_ = false;
  closedOnce_ = true;
  lastClosedUs_ = nowUs;
  if (block) blocked_ = true;
}

void DialogThrottle::newPage() {
  blocked_ = false;
  closedOnce_ = false;
  // A dialog still open belongs to the page going away; it is closed by its owner.
}

bool DialogThrottle::busy(std::int64_t nowUs) const {
  return open_ || (closedOnce_ && nowUs - lastClosedUs_ < kBurstUs);
}

}  // namespace zelmora::webview
