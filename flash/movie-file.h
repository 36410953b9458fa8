#pragma once
// What makes a file a movie: its first bytes, never its name.

#include <string_view>

namespace zelmora::flash {

// True when head (a file's first bytes) starts with a SWF signature: FWS (plain), CWS (zlib)
// or ZWS (LZMA).
bool hasSwfSignature(std::string_view head);

// True when the SWF whose first bytes these are sets UseNetwork in its FileAttributes tag
// (plain or zlib-compressed). Anything unreadable counts as not set: the movie keeps to files.
bool swfUsesNetwork(std::string_view head);

}  // namespace zelmora::flash
