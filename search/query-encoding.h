#pragma once

#include "search/view.h"

namespace zelmora::search {

// Keeps the text of 搜索框 in savedQuery and, unless it is empty, replaces it by its
// percent-encoded UTF-8 form: "%XX" (upper-case hex) for every byte, blanks and ASCII included.
void encodeBoxQuery(View& v);

// The encoded form alone: three characters per UTF-8 byte of the characters text shows.
std::string percentEncodeAll(const platform::Codec& codec, const std::string& text);

}  // namespace zelmora::search
