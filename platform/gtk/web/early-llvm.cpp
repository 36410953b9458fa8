// Loaded into each web process: where the engine runs its processes in its sandbox, the LLVM
// that Mesa's software driver links cannot be preloaded (bubblewrap and the engine's bus proxy
// would inherit it and link it too, on the way to the web process). Loaded by the driver when
// the engine opens its EGL display, each of its symbol lookups walks the whole scope of the
// engine's some 170 libraries first (22-34 ms); loaded here, before that, with its own
// libraries searched first, it takes some 13-17 ms, and the driver then finds it loaded.
#define G_LOG_DOMAIN "zelmora"
#include <dlfcn.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "platform/gtk/web/early-llvm.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  const char* llvm = g_getenv(zelmora::gtk::web::kEarlyLlvmVariable);
  // Only an absolute name from the system's library folders, as the program's preload takes.
  if (!llvm || (std::strncmp(llvm, "/usr/", 5) != 0 && std::strncmp(llvm, "/lib/", 5) != 0)) return;
  // RTLD_DEEPBIND: LLVM's own symbols are found in LLVM and its libraries first, which is
  // where they are; the handle is kept for the life of the process, as the driver's would be.
  if (dlopen(llvm, RTLD_LAZY | RTLD_DEEPBIND))
    g_debug("web process: %s loaded ahead of the EGL display", llvm);
}
