#pragma once
// The environment of the programs the viewer starts. The portable folder's launcher points
// GStreamer, GIO, GSettings, fontconfig and the data search path at the folder; a desktop tool
// started from the viewer must get the machine's own values back, or it looks for its plug-ins
// and settings schemas among the folder's. The launcher leaves each value it replaced in
// ZELMORA_OUTER_<NAME> and the names that were unset in ZELMORA_OUTER_UNSET (blank-separated).

#include <string>
#include <vector>

namespace zelmora::posix {

// environ-style "NAME=value" entries, in order, with every replaced value given back, every
// name the launcher set that was unset before removed, and the ZELMORA_OUTER_ entries dropped.
// Without them (a folder started without the launcher) the entries come back as they are.
std::vector<std::string> outerEnvironment(const std::vector<std::string>& environment);

// Sets name to value in the program's own environment unless it is set already, first keeping
// what it was as the launcher does, so the programs the viewer starts do not inherit it.
void setOwnDefault(const char* name, const char* value);

}  // namespace zelmora::posix
