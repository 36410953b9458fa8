#pragma once
// What makes a file a movie: its first bytes, never its name.

#include <string_view>

namespace zelmora::flash {

// True when head (a file's first bytes) starts with a SWF signature: FWS (plain), CWS (zlib)
// or ZWS (LZMA).
bool hasSwfSignature(std::string_view head);

}  // namespace zelmora::flash
