#pragma once
// What the web engine's processes (WebKitWebProcess, WebKitNetworkProcess) get preloaded so
// that their dynamic linking, on the way to the first page, goes quicker. Two libraries are
// found slowly there, each lookup of their own symbols walking the whole search scope first:
// the speech voice the engine links (31,000 relocations, all to itself) and the LLVM that
// Mesa's drivers link, loaded when the engine opens its EGL display (30 ms of lookups in a
// process that already holds some 170 libraries; 3 ms when it comes first).

#include <string>
#include <vector>

namespace zelmora::gtk {

// The DT_NEEDED names of a 64-bit ELF file of this machine's byte order, in order; empty when
// path is anything else or cannot be read. Every offset is checked against the file's size.
std::vector<std::string> neededLibraries(const std::string& path);

// Whether path can be preloaded in every process that inherits LD_PRELOAD: a library of the
// machine's (under /usr or /lib, which the engine's sandbox and its D-Bus proxy's sandbox both
// show) whose path holds none of the characters LD_PRELOAD splits at (blank, tab, newline,
// colon). A program folder's own library is not: the machine's bubblewrap and D-Bus proxy
// inherit the preload, would print an error line for each name they cannot load, and the
// folder's path may hold a blank.
bool preloadable(const std::string& path);

// The LD_PRELOAD value for the engine's processes ("a:b"), empty for none; only preloadable
// paths. voice: the path of
// the speech voice this process loaded (empty: none). libDir: the folder the engine's
// libraries were loaded from. sandboxed: the engine may start its processes through
// bubblewrap and its bus proxy, which inherit the preload too: LLVM would cost each of them
// 10-20 ms on the way to the web process (the start page came 40-90 ms later), the voice
// costs them little. LLVM is added only unsandboxed, where Mesa is the one EGL vendor glvnd
// lists and nothing in the environment chooses another vendor or driver folder; its name comes
// from Mesa's software driver (<libDir>/dri/swrast_dri.so, the driver every Mesa build carries
// and the same file as the others in Debian's), its folder is libDir.
std::string enginePreload(const std::string& voice, const std::string& libDir, bool sandboxed);

// The LLVM that Mesa's software driver links, where enginePreload would preload it unsandboxed
// (the same conditions); empty where it would not. Sandboxed, the web-process module of
// platform/gtk/web/early-llvm.h loads it instead.
std::string mesaLlvm(const std::string& libDir);

}  // namespace zelmora::gtk
