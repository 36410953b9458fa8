#pragma once
// UTF-8 scanning, strict (no overlong forms, no surrogates, at most U+10FFFF): the one helper
// the address display and the codec share.

#include <cstddef>
#include <string_view>

namespace zelmora::platform::utf8 {

// Length of the well-formed UTF-8 sequence that starts at s[i] (i < s.size()), 0 when there is
// none.
std::size_t sequenceLength(std::string_view s, std::size_t i);

// text cut to at most max bytes without splitting a character (text itself when it fits).
std::string_view clip(std::string_view text, std::size_t max);

}  // namespace zelmora::platform::utf8
