/*
 * Takes a sequence's length from its lead byte, then checks the bytes after it; clip only steps
 * back over continuation bytes, validating nothing.
 */
#include "platform/utf8.h"

namespace zelmora::platform::utf8 {

std::size_t sequenceLength(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  unsigned char c1 = b(i + 1);
  if (n == 2 && c < 0xC2) return 0;
  // E0 9F BF would spell U+07FF, which fits in two bytes, so it gives 0.
  if (n == 3 && c == 0xE0 && c1 < 0xA0) return 0;
  if (n == 3 && c == 0xED && c1 >= 0xA0) return 0;  // surrogates
  if (n == 4 && (c > 0xF4 || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))) return 0;
  return n;
}

std::string_view clip(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  // text[end] is the first byte dropped: 课 (three bytes) with max 2 steps back to 0, giving empty
  // text.
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace zelmora::platform::utf8
