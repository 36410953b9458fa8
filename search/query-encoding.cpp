#include "search/query-encoding.h"

namespace zelmora::search {

std::string percentEncodeAll(const platform::Codec& codec, const std::string& text) {
  // Through UTF-16 and back, so that invalid bytes become the replacement character exactly
  // as the box would show them.
  std::string utf8 = codec.toUtf8(codec.toUtf16(text));
  if (auto zero = utf8.find('\0'); zero != std::string::npos) utf8.resize(zero);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(utf8.size() * 3);
  for (unsigned char byte : utf8) {
    encoded += '%';
    encoded += kHex[byte >> 4];
    encoded += kHex[byte & 0xF];
  }
  return encoded;
}

void encodeBoxQuery(View& v) {
  std::string text = v.搜索框.text();
  v.savedQuery = text;
  if (text.empty()) return;
  v.搜索框.setText(percentEncodeAll(v.codec, text));
}

}  // namespace zelmora::search
