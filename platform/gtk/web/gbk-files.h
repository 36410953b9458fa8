#pragma once
// Files whose names on disk are GBK bytes (a zip unpacked from Chinese Windows). The engine
// reads a file:// address as UTF-8 and so cannot open them; a local page's own loads of them
// come through this scheme instead, from the folder the page's names may reach, and nothing else.

#include <glib.h>

#include <string>

#include "platform/gtk/glib-handles.h"

// Also seen by the web-process module, which may not include the program's side of the engine.
typedef struct _WebKitWebContext WebKitWebContext;

namespace zelmora::gtk::web {

inline constexpr const char kGbkFileScheme[] = "zelmora-names";

// A URI whose scheme is one letter: a Windows drive ("D:\\课程\\1.html" as a page wrote it).
inline bool isDriveUri(const char* uri) { return uri && g_ascii_isalpha(uri[0]) && uri[1] == ':'; }

// Registers the scheme on the context, and one scheme per drive letter for a local page's
// "D:\\…" names: only local pages may load from them.
void serveGbkFiles(WebKitWebContext* context, const std::string& programFolder);

// The address a page's load of path (a name that is not UTF-8) goes to.
inline std::string gbkFileUri(const std::string& path) {
  GCharPtr escaped(
      g_uri_escape_bytes(reinterpret_cast<const guint8*>(path.data()), path.size(), "/"));
  return std::string(kGbkFileScheme) + "://" + (escaped ? escaped.get() : "");
}

}  // namespace zelmora::gtk::web
