// Start-up timeline in the debug log: each step as milliseconds since the process was
// executed, so dynamic linking before main() shows too. Silent (and no hooks installed)
// unless G_MESSAGES_DEBUG names zelmora.

#pragma once

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zelmora::gtk::timeline {

inline bool enabled() {
  static const bool on = !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, "zelmora");
  return on;
}

// Milliseconds since the kernel started this process: field 22 of /proc/self/stat is the start
// time in clock ticks since boot, the clock CLOCK_BOOTTIME counts.
inline double sinceExec() {
  static const double startMs = [] {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1.0;
    char buffer[1024] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    const char* p = std::strrchr(buffer, ')');
    if (!p) return -1.0;
    unsigned long long ticks = 0;
    // After ") " come state (field 3) ... starttime (field 22): skip 19 fields.
    int field = 2;
    for (const char* c = p + 1; *c && field < 22; ++c) {
      if (*c == ' ') {
        ++field;
        if (field == 22) ticks = std::strtoull(c + 1, nullptr, 10);
      }
    }
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }();
  if (startMs < 0) return -1.0;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 -
         startMs;
}

inline void mark(const char* step) {
  if (!enabled()) return;
  g_log("zelmora", G_LOG_LEVEL_DEBUG, "start-up %7.1f ms: %s", sinceExec(), step);
}

}  // namespace zelmora::gtk::timeline
