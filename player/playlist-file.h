#pragma once
// The playlist text file: one title a line, CR LF line ends, written in CP936.

#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"

namespace zelmora::player {

inline constexpr std::string_view kLineEnd = "\r\n";

// The text a save writes: each row's title followed by CR LF, leaving out every row whose
// title equals the one just above it (the first row is compared with the empty text, so an
// empty first row is left out too).
std::string playlistTextOf(const platform::ReportList& list);

// The whole file as written: the text as one line, so it gains one more CR LF.
std::string listFileLine(std::string_view playlistText);

// The rows a file's text gives, as spans of it, one per line read, empty lines included. A
// line ends at CR LF, at LF alone or at CR alone (files from other systems), or at the end of
// the text; a text that ends with a line end has no further line after it. A zero byte ends
// the title: the rest of that line is dropped, as the title's text would end there.
std::vector<platform::TextRows::Span> listFileRows(std::string_view text);

}  // namespace zelmora::player
