#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/web/memory-watch.h"

#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk/glib-handles.h"
#include "platform/gtk/web/web-support.h"

namespace zelmora::gtk::web {

namespace {

// A process past its limit may need a moment to be reported dead by the engine.
constexpr std::int64_t kReportedWithinUs = 5'000'000;

std::string readSmall(const std::string& path) {
  gchar* raw = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) return {};
  GCharPtr text(raw);
  return std::string(text.get(), length);
}

// The children of a process, from each of its threads (a child belongs to the thread that
// started it).
void appendChildren(int pid, std::vector<int>& out) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  GDir* raw = g_dir_open(tasks.c_str(), 0, nullptr);
  if (!raw) return;
  std::unique_ptr<GDir, decltype(&g_dir_close)> dir(raw, &g_dir_close);
  while (const gchar* tid = g_dir_read_name(dir.get())) {
    for (int child : childPids(readSmall(tasks + "/" + tid + "/children"))) out.push_back(child);
  }
}

}  // namespace

MemoryWatch::MemoryWatch(unsigned limitMb)
    : limitKb_(static_cast<std::uint64_t>(limitMb) * 1024),
      source_(g_timeout_add_seconds(1, &MemoryWatch::onTick, this)) {}

MemoryWatch::~MemoryWatch() { g_source_remove(source_); }

bool MemoryWatch::endedOneLately(std::int64_t nowUs) const {
  return endedAny_ && nowUs - lastEndedUs_ <= kReportedWithinUs;
}

gboolean MemoryWatch::onTick(gpointer self) {
  static_cast<MemoryWatch*>(self)->check();
  return G_SOURCE_CONTINUE;
}

void MemoryWatch::check() {
  static const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
  // The engine's processes are our children, or, in its sandbox, below bubblewrap's two;
  // other programs the viewer started are not looked into.
  std::vector<int> level{static_cast<int>(getpid())};
  for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
    std::vector<int> next;
    for (int pid : level) appendChildren(pid, next);
    level.clear();
    for (int pid : next) {
      std::string proc = "/proc/" + std::to_string(pid);
      std::string name = readSmall(proc + "/comm");
      if (!isEngineProcess(name)) {
        if (name == "bwrap\n") level.push_back(pid);
        continue;
      }
      auto own = ownResidentKb(readSmall(proc + "/statm"), pageKb);
      if (!own || *own <= limitKb_) continue;
      g_debug("%.*s %d uses %llu MB, past its limit of %llu MB: ending it",
              static_cast<int>(name.find_last_not_of('\n') + 1), name.c_str(), pid,
              static_cast<unsigned long long>(*own / 1024),
              static_cast<unsigned long long>(limitKb_ / 1024));
      if (kill(pid, SIGKILL) == 0) {
        endedAny_ = true;
        lastEndedUs_ = g_get_monotonic_time();
      }
    }
  }
}

}  // namespace zelmora::gtk::web
