#pragma once
// The real toolkit: gtkmm, WebKitGTK, GStreamer.

#include <memory>

#include "platform/toolkit.h"

namespace zelmora::gtk {

// Initialises GTK (and GStreamer) for this process; no application uniqueness, so every start
// is its own process.
std::unique_ptr<platform::Toolkit> createToolkit(int& argc, char**& argv);

}  // namespace zelmora::gtk
