#pragma once
// The toolkit's GLib and GObject handles, by the names the web view's files use.

#include "platform/gtk/glib-handles.h"

namespace zelmora::gtk::web {

using gtk::GCharPtr;
using gtk::GErrorFree;
using gtk::GErrorPtr;
using gtk::GFree;
using gtk::GObjectPtr;
using gtk::GObjectUnref;

}  // namespace zelmora::gtk::web
