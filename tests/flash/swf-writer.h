#pragma once
// Small movies built byte by byte for the tests of the Flash rules and of the Flash piece.

#include <zlib.h>

#include <cstdint>
#include <string>

namespace zelmora::swf_writer {

inline std::string swfHeader(char signature, std::string body) {
  std::uint32_t length = static_cast<std::uint32_t>(8 + body.size());
  std::string out{signature, 'W', 'S', '\x0a'};
  for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
  return out + body;
}

// The stage rectangle of a 550x400 movie (15 bits a field), the frame rate and count.
inline const std::string kStage =
    std::string("\x78\x00\x05\x5f\x00\x00\x0f\xa0\x00", 9) + std::string("\x00\x18\x01\x00", 4);

inline std::string shortTag(unsigned code, const std::string& body) {
  unsigned header = code << 6 | static_cast<unsigned>(body.size());
  return std::string{static_cast<char>(header & 0xFF), static_cast<char>(header >> 8)} + body;
}

inline std::string longTag(unsigned code, const std::string& body) {
  unsigned header = code << 6 | 0x3F;
  std::string out{static_cast<char>(header & 0xFF), static_cast<char>(header >> 8)};
  for (int i = 0; i < 4; ++i) out += static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return out + body;
}

inline std::string attributes(unsigned char flags) {
  return std::string{static_cast<char>(flags), 0, 0, 0};
}

// data as a zlib stream, as a compressed movie holds its body.
inline std::string deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(data.data()),
               static_cast<uLong>(data.size())) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

}  // namespace zelmora::swf_writer
