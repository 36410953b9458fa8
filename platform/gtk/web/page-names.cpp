// Loaded into each web process: what a local page loads by itself (pictures, style sheets,
// scripts, media, frames) under a name written on Windows finds its file as Windows would. The
// engine loads a page's files without asking the program, so this is the one place to see them.
#define G_LOG_DOMAIN "zelmora"
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/address.h"
#include "platform/drives.h"
#include "platform/gtk/glib-handles.h"
#include "platform/gtk/web/gbk-files.h"
#include "platform/posix/utf.h"
#include "platform/posix/windows-names.h"

namespace {

using zelmora::gtk::GCharPtr;

std::string fileUri(const std::string& path) {
  GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : std::string();
}

std::string& programFolder() {
  static std::string folder;
  return folder;
}

// "d:\课程\a.png" (a page's src read as a URI whose scheme is the drive letter) or
// "file:///D:/课程/a.png": the local path the drive table gives; empty for anything else.
std::string drivePath(std::string_view uri) {
  std::string rest;
  if (uri.size() > 2 && g_ascii_isalpha(uri[0]) && uri[1] == ':') {
    rest = uri;
  } else if (uri.substr(0, 5) == "file:") {
    std::string_view path = uri.substr(5);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.size() < 3 || !g_ascii_isalpha(path[0]) || path[1] != ':' ||
        (path[2] != '/' && path[2] != '\\'))
      return {};
    rest = path;
  } else {
    return {};
  }
  GCharPtr text(g_uri_unescape_string(rest.c_str(), nullptr));
  if (!text) return {};
  return zelmora::platform::localPath(text.get(), zelmora::platform::listDrives());
}

gboolean onSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*,
                       gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  const char* pageUri = webkit_web_page_get_uri(page);
  // Only a local page's own loads: a remote page reaches no local file anyway.
  if (!uri || !pageUri || !g_str_has_prefix(pageUri, "file:")) return FALSE;
  // The page's own request (the page takes its address when its load starts) is the
  // program's to find: the engine ends the process when a navigation's request changes here.
  if (std::strcmp(uri, pageUri) == 0) return FALSE;
  std::string path = drivePath(uri);
  bool mapped = !path.empty();
  if (!mapped && g_str_has_prefix(uri, zelmora::gtk::web::kGbkFileScheme) &&
      uri[std::strlen(zelmora::gtk::web::kGbkFileScheme)] == ':') {
    // A frame under a GBK name is a document of the program's scheme: its own files are named
    // from there, and found here as a file:// page's are. What the engine can open goes back to
    // file://; the scheme serves only GBK names as they are on disk.
    GCharPtr local(
        g_uri_unescape_string(uri + std::strlen(zelmora::gtk::web::kGbkFileScheme) + 3, nullptr));
    if (!local || local.get()[0] != '/') return FALSE;
    path = local.get();
    mapped = true;
  } else if (!mapped) {
    if (!g_str_has_prefix(uri, "file:")) return FALSE;
    GCharPtr local(g_filename_from_uri(uri, nullptr, nullptr));
    if (!local) return FALSE;
    path = local.get();
  }
  // The one look-up a name that exists costs; the engine's own open follows.
  if (::access(path.c_str(), F_OK) != 0) {
    GCharPtr pagePath(g_filename_from_uri(pageUri, nullptr, nullptr));
    if (!pagePath) return FALSE;
    const std::string within = zelmora::posix::namesFolderFor(pagePath.get(), programFolder());
    auto found = zelmora::posix::windowsNames().find(path, within);
    // A miss stays the miss it was: the request goes on unchanged.
    if (!found) return FALSE;
    path = *found;
  } else if (!mapped) {
    return FALSE;
  }
  // The engine reads a file:// address as UTF-8: a GBK name comes through the program.
  const std::string target =
      zelmora::posix::utf::isValid(path) ? fileUri(path) : zelmora::gtk::web::gbkFileUri(path);
  if (target.empty() || target == uri) return FALSE;
  g_debug("page names: %s is there as %s", uri, target.c_str());
  webkit_uri_request_set_uri(request, target.c_str());
  return FALSE;
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(&onSendRequest), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* extension, const GVariant* data) {
  if (data && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE_STRING))
    programFolder() = g_variant_get_string(const_cast<GVariant*>(data), nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(&onPageCreated), nullptr);
  g_debug("page names: loaded, program folder %s", programFolder().c_str());
}
