#pragma once
// The memory limit of the engine's web and network processes, kept by the program itself.
// The engine can end a process past a limit, but it measures by reading the whole of
// /proc/self/smaps, which at one reading a second cost every idle page about 1 % of a core;
// /proc/<pid>/statm costs next to nothing, so the watch reads that once a second instead and
// the engine's own check runs rarely.

#include <glib.h>

#include <cstdint>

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
  static gboolean onTick(gpointer self);
  void check();

  std::uint64_t limitKb_;
  guint source_ = 0;
  std::int64_t lastEndedUs_ = 0;
  bool endedAny_ = false;
};

}  // namespace zelmora::gtk::web
