#pragma once
// UTF-8 scanning shared by the codec; strict (no overlong forms, no surrogates, at most U+10FFFF).

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8.h"

namespace zelmora::posix::utf {

inline constexpr char32_t kReplacement = 0xFFFD;

// Length of the well-formed UTF-8 sequence that starts at s[i], 0 when there is none.
using platform::utf8::sequenceLength;
// The scalar of the well-formed sequence of length n at s[i].
char32_t scalarAt(std::string_view s, std::size_t i, std::size_t n);
bool isValid(std::string_view s);
void append(std::string& out, char32_t scalar);
// s with one U+FFFD for every byte that starts no well-formed sequence.
std::string sanitized(std::string_view s);

// What a one-line display shows of a text that may be megabytes long: s itself when it has at
// most maxBytes bytes, else its first maxBytes bytes cut back to a whole UTF-8 sequence,
// followed by "…". Costs at most maxBytes, whatever the length of s.
std::string shownPrefix(std::string_view s, std::size_t maxBytes);

}  // namespace zelmora::posix::utf
