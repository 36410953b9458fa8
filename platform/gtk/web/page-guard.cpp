// Loaded into each web process: a page that gives itself an address longer than any the
// program loads (location.hash, history.pushState) is ended here, at once. The engine sends
// each such address to the program's process a dozen times over (the navigation's policy
// check, the history item at each of its changes, the navigation itself), and the program's
// side of the engine copies each message before any of the program's code can refuse it: one
// 10 MB address took the program from 200 to 480 MB. Ended here, the messages still waiting to
// be sent go with the process. The view learns why from what it has seen of the address.
#define G_LOG_DOMAIN "zelmora"
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "platform/address.h"

namespace {

void onUriChanged(WebKitWebPage* page, GParamSpec*, gpointer) {
  const char* uri = webkit_web_page_get_uri(page);
  // The program's own loads never reach this length (the web view refuses them).
  if (!uri || std::strlen(uri) <= zelmora::platform::kLongestAddress) return;
  g_debug("page guard: the page gave itself an address of %zu KB: ending its process",
          std::strlen(uri) / 1024);
  // Inside the page's own call: its script gets no further.
  _exit(1);
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "notify::uri", G_CALLBACK(&onUriChanged), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(&onPageCreated), nullptr);
}
