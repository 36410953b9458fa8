#pragma once
// The real toolkit: gtkmm, WebKitGTK, GStreamer.

#include <memory>

#include "platform/toolkit.h"

namespace zelmora::gtk {

// Initialises GTK (and GStreamer) for this process, with no command-line arguments but the
// program's name; no application uniqueness, so every start is its own process. GLib's
// settings stay in memory unless GSETTINGS_BACKEND says otherwise.
std::unique_ptr<platform::Toolkit> createToolkit(const char* programName);

}  // namespace zelmora::gtk
