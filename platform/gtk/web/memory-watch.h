#pragma once
// The memory limit of the engine's web and network processes, kept by the program itself.
// The engine can end a process past a limit, but it measures by reading the whole of
// /proc/self/smaps, which at one reading a second cost every idle page about 1 % of a core;
// /proc/<pid>/status costs next to nothing, so the watch reads that instead, as often as the
// room left below the limit asks (msToNextCheck), and the engine's own check runs rarely.
// Each look is a wake-up of an otherwise idle program, so it is kept to a read of the main
// thread's children and one read per process it already knows; it walks the process tree
// again only when those children change, a known process is gone, or now and then.

#include <glib.h>

#include <cstdint>
#include <string>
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
  struct Watched {
    int pid;
    int status;  // open /proc/<pid>/status: reads fail once the process is gone, pid reused or not
    std::string name;
    std::uint64_t kb;
  };
  static gboolean onTick(gpointer self);
  void arm(unsigned ms);
  // Ends each engine process past the limit; the milliseconds until the next check.
  unsigned check();
  // Finds the engine's processes anew, keeping what is known of those still there;
  // mainChildren: the main thread's children as this look read them.
  void walk(bool everyThread, const std::string& mainChildren);
  void forget();

  std::uint64_t limitKb_;
  guint source_ = 0;
  std::int64_t lastEndedUs_ = 0;
  bool endedAny_ = false;
  std::int64_t lastCheckUs_ = 0;
  std::int64_t lastEveryThreadUs_ = 0;
  std::string mainChildren_;
  bool walkNext_ = false;
  std::vector<Watched> watched_;
};

}  // namespace zelmora::gtk::web
