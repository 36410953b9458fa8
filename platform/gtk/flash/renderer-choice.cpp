// Works out, from environment variables and the render nodes under /dev/dri, which GL kind,
// renderer, quality and llvmpipe thread count apply. The GL kind and both forced choices are
// computed on first use and kept in function statics, so later changes to the environment have no
// effect.
#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/renderer-choice.h"

#include <glib.h>
#include <unistd.h>

#include <string_view>

#include "flash/renderer.h"
#include "platform/gtk/flash/flash.h"

namespace zelmora::gtk::flash {
namespace {

namespace rules = ::zelmora::flash;

// An unset variable reads the same as an empty one.
std::string_view environment(const char* name) {
  const char* value = g_getenv(name);
  return value ? value : "";
}

// A stat costs nothing at a start; the devices do not come and go while the program runs.
rules::Gl gl() {
  static const rules::Gl kind = [] {
    bool node = false;
    if (GDir* dir = g_dir_open("/dev/dri", 0, nullptr)) {
      while (const char* name = g_dir_read_name(dir)) {
        std::string path = std::string("/dev/dri/") + name;
        // One matching node that this process can both read and write is enough; without the
        // folder, node stays false.
        if (rules::isRenderNodeName(name) && access(path.c_str(), R_OK | W_OK) == 0) node = true;
      }
      g_dir_close(dir);
    }
    return rules::machineGl(environment("LIBGL_ALWAYS_SOFTWARE"), environment("GALLIUM_DRIVER"),
                            node);
  }();
  return kind;
}

}  // namespace

// The pointer carries no length, so glName has to return NUL-terminated text that outlives the
// call.
const char* machineGl() { return rules::glName(gl()).data(); }

const std::string& forcedRenderer() {
  static const std::string chosen = [] {
    std::string name(rules::forcedRenderer(environment("ZELMORA_FLASH_RENDERER")));
    if (!name.empty()) g_debug("flash: the player page takes Ruffle's %s renderer", name.c_str());
    return name;
  }();
  return chosen;
}

const std::string& forcedQuality() {
  static const std::string chosen = [] {
    std::string name(rules::forcedQuality(environment("ZELMORA_FLASH_QUALITY")));
    if (!name.empty())
      g_debug("flash: the player page starts movies at Ruffle's %s quality", name.c_str());
    return name;
  }();
  return chosen;
}

std::string playerQuality() { return std::string(rules::playerQuality(forcedQuality(), gl())); }

// Null stands for no thread count.
const char* llvmpipeThreads() {
  std::string_view threads = rules::llvmpipeThreads(gl());
  return threads.empty() ? nullptr : threads.data();
}

}  // namespace zelmora::gtk::flash
