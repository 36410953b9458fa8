#pragma once
// The web-process module early-llvm.cpp: Mesa's LLVM loaded ahead of the engine's EGL display
// in each web process, where the engine's sandbox keeps it out of the preload.

namespace zelmora::gtk::web {

// Names the library to the web processes (an absolute path under /usr/ or /lib/); unset or
// empty, the module does nothing.
inline constexpr char kEarlyLlvmVariable[] = "ZELMORA_WEB_EARLY_LLVM";

}  // namespace zelmora::gtk::web
