#include "flash/movie-file.h"

#include <string>

#include "flash/inflate.h"

namespace zelmora::flash {

bool hasSwfSignature(std::string_view head) {
  if (head.size() < 3 || head[1] != 'W' || head[2] != 'S') return false;
  return head[0] == 'F' || head[0] == 'C' || head[0] == 'Z';
}

bool swfUsesNetwork(std::string_view head) {
  if (head.size() < 8 || head[1] != 'W' || head[2] != 'S') return false;
  std::string body;
  if (head[0] == 'F') {
    body = std::string(head.substr(8));
  } else if (head[0] == 'C') {
    // The tag comes first, so the start of the stream is enough.
    if (inflate(head.substr(8), 256, body) == Inflated::Broken) body.clear();
  } else {
    // LZMA-compressed movies are not read: they keep to files.
    return false;
  }
  if (body.empty()) return false;
  std::size_t bits = static_cast<unsigned char>(body[0]) >> 3;
  std::size_t pos = (5 + 4 * bits + 7) / 8 + 4;  // the stage rectangle, frame rate and count
  if (body.size() < pos + 2) return false;
  auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(body[i]));
  };
  unsigned header = byte(pos) | byte(pos + 1) << 8;
  pos += 2;
  unsigned length = header & 0x3F;
  if (length == 0x3F) {
    if (body.size() < pos + 4) return false;
    length = byte(pos) | byte(pos + 1) << 8 | byte(pos + 2) << 16 | byte(pos + 3) << 24;
    pos += 4;
  }
  constexpr unsigned kFileAttributes = 69;
  if ((header >> 6) != kFileAttributes || length < 4 || body.size() < pos + 1) return false;
  return (byte(pos) & 0x01) != 0;
}

}  // namespace zelmora::flash
