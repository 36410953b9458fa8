/*
 * Checks, decodes, builds and shortens UTF-8, keeping no state between calls. isValid and
 * sanitized step through the text by the length sequenceLength gives, where 0 marks a byte that
 * starts no sequence. scalarAt needs that length from its caller, and append does the reverse,
 * turning a scalar into bytes.
 */
#include "platform/posix/utf.h"

namespace zelmora::posix::utf {

// Checks nothing itself: any n other than 1 to 3 reads four bytes. E2 82 AC with n = 3 gives
// 0x2000 | 0x80 | 0x2C = 0x20AC.
char32_t scalarAt(std::string_view s, std::size_t i, std::size_t n) {
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  switch (n) {
    case 1: return b(i);
    case 2: return ((b(i) & 0x1F) << 6) | (b(i + 1) & 0x3F);
    case 3: return ((b(i) & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    default:
      return ((b(i) & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
             (b(i + 3) & 0x3F);
  }
}

bool isValid(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = sequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string sanitized(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t n = sequenceLength(s, i);
    if (n == 0) {
      append(out, kReplacement);
      // One byte only, so a good sequence right after a bad byte is still found.
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

std::string shownPrefix(std::string_view s, std::size_t maxBytes) {
  if (s.size() <= maxBytes) return std::string(s);
  // For "a€b" (61 E2 82 AC 62) and maxBytes 3, end goes from 3 to 1 and the result is "a…".
  std::size_t end = maxBytes;
  // Back to the start of the sequence that maxBytes cuts: at most three continuation bytes.
  for (int k = 0; k < 3 && end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80; ++k)
    --end;
  return std::string(s.substr(0, end)) + "…";
}

}  // namespace zelmora::posix::utf
