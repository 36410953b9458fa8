#pragma once
// GStreamer's plug-in registry, built ahead of the first movie's sound where it is missing.

#include <string>

namespace zelmora::gtk::flash {

// Starts libexec/zelmora-gst-registry of the program folder when the registry the engine's
// processes read does not exist; returns at once.
void buildMediaRegistryAhead(const std::string& programFolder);

}  // namespace zelmora::gtk::flash
