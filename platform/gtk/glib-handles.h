#pragma once
// Owning handles for the GLib and GObject things the toolkit creates: one deleter per kind,
// so no early return can skip an unref or a free.

#include <glib-object.h>

#include <memory>

namespace zelmora::gtk {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFree>;

struct GErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* b) const {
    if (b) g_bytes_unref(b);
  }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GUriUnref {
  void operator()(GUri* u) const {
    if (u) g_uri_unref(u);
  }
};
using GUriPtr = std::unique_ptr<GUri, GUriUnref>;

struct GKeyFileUnref {
  void operator()(GKeyFile* k) const {
    if (k) g_key_file_unref(k);
  }
};
using GKeyFilePtr = std::unique_ptr<GKeyFile, GKeyFileUnref>;

struct GStrvFree {
  void operator()(gchar** v) const { g_strfreev(v); }
};
using GStrvPtr = std::unique_ptr<gchar*, GStrvFree>;

}  // namespace zelmora::gtk
