#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/web/memory-watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "webview/engine-memory.h"

namespace zelmora::gtk::web {

namespace {

// A process past its limit may need a moment to be reported dead by the engine.
constexpr std::int64_t kReportedWithinUs = 5'000'000;
// The whole tree, every thread's children included, is walked about this often (see check()).
constexpr std::int64_t kEveryThreadUs = 30'000'000;

std::string readAll(int fd) {
  // A status text is some 1.5 KB; its memory lines come in the first few hundred bytes.
  char buffer[4096];
  ssize_t length = pread(fd, buffer, sizeof buffer, 0);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// A small /proc file read at once, without the stat and buffers a general reader spends.
std::string readSmall(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text = readAll(fd);
  close(fd);
  return text;
}

std::string mainThreadChildrenPath() {
  std::string self = std::to_string(getpid());
  return "/proc/" + self + "/task/" + self + "/children";
}

// The children of a process: of its main thread, or of every thread (a child belongs to the
// thread that started it).
void appendChildren(int pid, bool everyThread, std::vector<int>& out) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
  std::vector<std::string> tids{std::to_string(pid)};
  if (everyThread) {
    tids.clear();
    GDir* raw = g_dir_open(tasks.c_str(), 0, nullptr);
    if (!raw) return;
    std::unique_ptr<GDir, decltype(&g_dir_close)> dir(raw, &g_dir_close);
    while (const gchar* tid = g_dir_read_name(dir.get())) tids.emplace_back(tid);
  }
  for (const std::string& tid : tids) {
    for (int child : webview::childPids(readSmall(tasks + tid + "/children"))) out.push_back(child);
  }
}

}  // namespace

MemoryWatch::MemoryWatch(unsigned limitMb) : limitKb_(static_cast<std::uint64_t>(limitMb) * 1024) {
  arm(webview::msToNextCheck(limitKb_, 0, 0));
}

MemoryWatch::~MemoryWatch() {
  g_source_remove(source_);
  forget();
}

bool MemoryWatch::endedOneLately(std::int64_t nowUs) const {
  return endedAny_ && nowUs - lastEndedUs_ <= kReportedWithinUs;
}

void MemoryWatch::arm(unsigned ms) {
  // Whole seconds let GLib wake the program for several timers at once.
  source_ = ms >= 1000 ? g_timeout_add_seconds(ms / 1000, &MemoryWatch::onTick, this)
                       : g_timeout_add(ms, &MemoryWatch::onTick, this);
}

gboolean MemoryWatch::onTick(gpointer data) {
  auto* self = static_cast<MemoryWatch*>(data);
  self->arm(self->check());
  return G_SOURCE_REMOVE;
}

void MemoryWatch::forget() {
  for (const Watched& process : watched_) close(process.status);
  watched_.clear();
}

void MemoryWatch::walk(bool everyThread, const std::string& mainChildren) {
  std::vector<Watched> found;
  // The engine's processes are our children, or, in its sandbox, below bubblewrap's two;
  // other programs the viewer started are not looked into.
  std::vector<int> level{static_cast<int>(getpid())};
  for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
    std::vector<int> next;
    if (depth == 0 && !everyThread) {
      next = webview::childPids(mainChildren);  // read by this look already
    } else {
      for (int pid : level) appendChildren(pid, everyThread, next);
    }
    level.clear();
    for (int pid : next) {
      auto known = std::find_if(watched_.begin(), watched_.end(),
                                [pid](const Watched& w) { return w.pid == pid; });
      if (known != watched_.end()) {
        found.push_back(*known);
        watched_.erase(known);
        continue;
      }
      std::string proc = "/proc/" + std::to_string(pid);
      std::string name = readSmall(proc + "/comm");
      if (!webview::isEngineProcess(name)) {
        if (name == "bwrap\n") level.push_back(pid);
        continue;
      }
      int status = open((proc + "/status").c_str(), O_RDONLY | O_CLOEXEC);
      if (status < 0) continue;
      name.erase(name.find_last_not_of('\n') + 1);
      found.push_back({pid, status, std::move(name), 0});
    }
  }
  forget();  // those no longer found
  watched_ = std::move(found);
}

unsigned MemoryWatch::check() {
  static const std::string childrenPath = mainThreadChildrenPath();
  std::int64_t now = g_get_monotonic_time();
  double seconds = lastCheckUs_ ? static_cast<double>(now - lastCheckUs_) / 1e6 : 0;
  // The engine starts its processes from the main thread, so a new one shows among its
  // children; the other threads and what lies below bubblewrap are looked at now and then
  // all the same.
  bool everyThread = now - lastEveryThreadUs_ >= kEveryThreadUs;
  std::string children = readSmall(childrenPath);
  if (everyThread || walkNext_ || children != mainChildren_) {
    walkNext_ = false;
    if (everyThread) lastEveryThreadUs_ = now;
    mainChildren_ = children;
    walk(everyThread, children);
  }
  std::uint64_t highestKb = 0;
  double fastestKbPerSecond = 0;
  bool gone = false;
  for (Watched& process : watched_) {
    auto own = webview::ownResidentKb(readAll(process.status));
    if (!own) {
      // Gone; its pid may come back as another process, which the next walk looks at anew.
      close(process.status);
      process.status = -1;
      gone = true;
      continue;
    }
    if (*own <= limitKb_) {
      // A process first read now has no reading before to grow from.
      if (process.kb && *own > process.kb && seconds > 0)
        fastestKbPerSecond =
            std::max(fastestKbPerSecond, static_cast<double>(*own - process.kb) / seconds);
      process.kb = *own;
      highestKb = std::max(highestKb, *own);
      continue;
    }
    g_debug("%s %d uses %llu MB, past its limit of %llu MB: ending it", process.name.c_str(),
            process.pid, static_cast<unsigned long long>(*own / 1024),
            static_cast<unsigned long long>(limitKb_ / 1024));
    if (kill(process.pid, SIGKILL) == 0) {
      endedAny_ = true;
      lastEndedUs_ = now;
    }
    gone = true;
  }
  std::erase_if(watched_, [](const Watched& process) { return process.status < 0; });
  // Walked again at the next look, whatever the children say then.
  if (gone) walkNext_ = true;
  lastCheckUs_ = now;
  return webview::msToNextCheck(limitKb_, highestKb,
                                static_cast<std::uint64_t>(fastestKbPerSecond));
}

}  // namespace zelmora::gtk::web
