#pragma once
// A non-visual timer on the main loop.

#include "platform/event.h"

namespace zelmora::platform {

// Intervals below this tick at this period, the rate the original platform delivers.
inline constexpr int kShortestTimerPeriodMs = 16;

class Timer {
 public:
  virtual ~Timer() = default;
  virtual int interval() const = 0;
  // Milliseconds; 0 stops the timer. Ticks start one period after this call.
  virtual void setInterval(int milliseconds) = 0;

  Event<void()> tick;
};

}  // namespace zelmora::platform
