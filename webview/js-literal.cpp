#include "webview/js-literal.h"

#include <cstddef>

#include "platform/utf8.h"

namespace zelmora::webview {

std::string jsStringLiteral(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const std::size_t at = static_cast<std::size_t>(p - text.data());
    std::size_t length = platform::utf8::sequenceLength(text, at);
    unsigned c = 0xFFFD;  // not UTF-8: one replacement character per byte
    if (length == 0) {
      length = 1;
    } else {
      c = static_cast<unsigned char>(*p);
      // The mask strips the length bits of the lead byte: for C3 A9 it is 0x1F, leaving 3, and the
      // loop makes 3 << 6 | 0x29 = 0xE9.
      if (length > 1) c &= 0x3Fu >> (length - 1);
      for (std::size_t k = 1; k < length; ++k)
        c = c << 6 | (static_cast<unsigned char>(p[k]) & 0x3Fu);
    }
    p += length;
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>') {
      out += static_cast<char>(c);
      continue;
    }
    auto unit = [&](unsigned u) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    };
    if (c > 0xFFFF) {
      c -= 0x10000;
      unit(0xD800 + (c >> 10));
      unit(0xDC00 + (c & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out + "\"";
}

}  // namespace zelmora::webview
