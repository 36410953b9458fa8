#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/media-registry.h"

#include <glib.h>

namespace zelmora::gtk::flash {

namespace {

// Where the engine's processes look for GStreamer's plug-in registry.
std::string mediaRegistryPath() {
  for (const char* name : {"GST_REGISTRY_1_0", "GST_REGISTRY"}) {
    if (const char* path = g_getenv(name); path && *path) return path;
  }
  return std::string(g_get_user_cache_dir()) + "/gstreamer-1.0/registry." ZELMORA_GST_CPU ".bin";
}

}  // namespace

// Without a registry (a new user, a cleared cache) the web process builds it the first time a
// page makes sound: Ruffle makes its sound output before it reads the movie, so some 250 ms of
// scanning every plug-in fell in the middle of the start, on a Flash movie's critical path. A
// helper beside the program (libexec/zelmora-gst-registry) builds it while the player page loads.
void buildMediaRegistryAhead(const std::string& programFolder) {
  std::string registry = mediaRegistryPath();
  if (g_file_test(registry.c_str(), G_FILE_TEST_EXISTS)) return;
  std::string helper = programFolder + "/libexec/zelmora-gst-registry";
  char* argv[] = {helper.data(), nullptr};
  GPid pid = 0;
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, argv, nullptr,
                     GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                     nullptr, &pid, &error)) {
    g_debug("flash: GStreamer's registry %s is missing and %s did not start: %s", registry.c_str(),
            helper.c_str(), error->message);
    g_clear_error(&error);
    return;
  }
  g_debug("flash: GStreamer's registry %s is missing: built ahead by pid %d", registry.c_str(),
          static_cast<int>(pid));
  g_child_watch_add(
      pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

}  // namespace zelmora::gtk::flash
