// Timers on the GLib main loop. Intervals below the platform's shortest period tick at it.

#include <glibmm/main.h>

#include <algorithm>

#include "platform/gtk/units.h"

namespace zelmora::gtk {
namespace {

class TimerUnit : public platform::Timer {
 public:
  ~TimerUnit() override { source_.disconnect(); }

  int interval() const override { return interval_; }

  void setInterval(int milliseconds) override {
    source_.disconnect();
    interval_ = std::max(milliseconds, 0);
    if (interval_ == 0) return;
    const unsigned period =
        static_cast<unsigned>(std::max(interval_, platform::kShortestTimerPeriodMs));
    // The handler may stop, restart or destroy this timer; nothing here is touched after it.
    source_ = Glib::signal_timeout().connect(
        [this] {
          tick.raise();
          return true;
        },
        period);
  }

 private:
  int interval_ = 0;
  sigc::connection source_;
};

}  // namespace

std::unique_ptr<platform::Timer> makeTimer() { return std::make_unique<TimerUnit>(); }

}  // namespace zelmora::gtk
