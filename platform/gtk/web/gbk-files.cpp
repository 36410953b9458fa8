#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/web/gbk-files.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include "platform/address.h"
#include "platform/drives.h"
#include "platform/gtk/glib-handles.h"
#include "platform/posix/utf.h"
#include "platform/posix/windows-names.h"

namespace zelmora::gtk::web {
namespace {

std::string& programFolder() {
  static std::string folder;
  return folder;
}

void refuse(WebKitURISchemeRequest* request) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve(WebKitURISchemeRequest* request, const std::string& path, const struct stat& st) {
  GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
  GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, nullptr));
  if (!stream) {
    refuse(request);
    return;
  }
  GCharPtr type(g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
  GCharPtr mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
  webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream.get()), st.st_size,
                                   mime ? mime.get() : "application/octet-stream");
}

void onRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* escaped = webkit_uri_scheme_request_get_path(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  GCharPtr raw(escaped ? g_uri_unescape_string(escaped, nullptr) : nullptr);
  GCharPtr pagePath(page && g_str_has_prefix(page, "file:")
                        ? g_filename_from_uri(page, nullptr, nullptr)
                        : nullptr);
  // Only what the engine cannot open itself, for a local page, inside the folder its names may
  // reach: anything else is the miss an exact name would be.
  if (!raw || !pagePath || raw.get()[0] != '/' || posix::utf::isValid(raw.get())) {
    refuse(request);
    return;
  }
  const std::string within = posix::namesFolderFor(pagePath.get(), programFolder());
  auto found = posix::windowsNames().find(raw.get(), within);
  struct stat st;
  if (!found || *found != raw.get() || ::stat(raw.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    refuse(request);
    return;
  }
  serve(request, raw.get(), st);
}

// "d:\课程\红.png" in a local page: the URL parser takes the drive letter for a scheme. The
// drive table maps it as the address box does; a name missed there is found as Windows would
// only inside the folder the page's names may reach.
void onDriveRequest(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  GCharPtr pagePath(page && g_str_has_prefix(page, "file:")
                        ? g_filename_from_uri(page, nullptr, nullptr)
                        : nullptr);
  GCharPtr text(uri ? g_uri_unescape_string(uri, nullptr) : nullptr);
  if (!pagePath || !text) {
    refuse(request);
    return;
  }
  std::string path = platform::localPath(text.get(), platform::listDrives());
  struct stat st;
  if (path.empty() || path[0] != '/') {
    refuse(request);
    return;
  }
  if (::stat(path.c_str(), &st) != 0) {
    const std::string within = posix::namesFolderFor(pagePath.get(), programFolder());
    auto found = posix::windowsNames().find(path, within);
    if (!found || ::stat(found->c_str(), &st) != 0) {
      refuse(request);
      return;
    }
    path = *found;
  }
  if (!S_ISREG(st.st_mode)) {
    refuse(request);
    return;
  }
  serve(request, path, st);
}

}  // namespace

void serveGbkFiles(WebKitWebContext* context, const std::string& folder) {
  programFolder() = folder;
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_web_context_register_uri_scheme(context, kGbkFileScheme, &onRequest, nullptr, nullptr);
  // No remote page may load, frame or fetch from it.
  webkit_security_manager_register_uri_scheme_as_local(security, kGbkFileScheme);
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const char scheme[] = {letter, '\0'};
    webkit_web_context_register_uri_scheme(context, scheme, &onDriveRequest, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_local(security, scheme);
  }
}

}  // namespace zelmora::gtk::web
