#pragma once
// The memory limit of the engine's web and network processes, kept by the program itself.
// The engine can end a process past a limit, but it measures by reading the whole of
// /proc/self/smaps, which at one reading a second cost every idle page about 1 % of a core;
// /proc/<pid>/statm costs next to nothing, so the watch reads that instead, as often as the
// room left below the limit asks (secondsToNextCheck), and the engine's own check runs rarely.

#include <glib.h>

#include <cstdint>
#include <vector>

namespace zelmora::gtk::web {

class MemoryWatch {
 public:
  explicit MemoryWatch(unsigned limitMb);
  ~MemoryWatch();
  MemoryWatch(const MemoryWatch&) = delete;
  MemoryWatch& operator=(const MemoryWatch&) = delete;

  // True when the watch ended a process past its limit within the last few seconds before
  // nowUs (monotonic): a web process reported dead then died of its memory, not a crash.
  bool endedOneLately(std::int64_t nowUs) const;

 private:
  struct Reading {
    int pid;
    std::uint64_t kb;
  };
  static gboolean onTick(gpointer self);
  void arm(unsigned seconds);
  // Ends each engine process past the limit; the seconds until the next check.
  unsigned check();

  std::uint64_t limitKb_;
  guint source_ = 0;
  std::int64_t lastEndedUs_ = 0;
  bool endedAny_ = false;
  std::int64_t lastCheckUs_ = 0;
  std::int64_t lastEveryThreadUs_ = 0;
  std::vector<Reading> last_;
  unsigned ticks_ = 0;
};

}  // namespace zelmora::gtk::web
