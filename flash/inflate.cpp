/*
 * Runs zlib over the input in a loop, growing the output by up to 256 KiB a round, until the
 * stream ends, fails, stalls or passes the cap.
 */
#include "flash/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace zelmora::flash {

Inflated inflate(std::string_view in, std::size_t most, std::string& out) {
  out.clear();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Inflated::Broken;
  constexpr std::size_t kChunk = 256 * 1024;
  std::size_t used = 0;
  Inflated outcome = Inflated::Short;
  for (;;) {
    // Grown as the data comes, so a small file that claims a huge body allocates little.
    if (out.size() - used < kChunk && out.size() < most + 1)
      out.resize(std::min(out.size() + kChunk, most + 1));
    const std::size_t feed = std::min<std::size_t>(in.size(), UINT_MAX);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(feed);
    const std::size_t room = std::min<std::size_t>(out.size() - used, UINT_MAX);
    // Set afresh each round, since the resize above may have moved the buffer.
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    zs.avail_out = static_cast<uInt>(room);
    const int result = ::inflate(&zs, Z_NO_FLUSH);
    const std::size_t read = feed - zs.avail_in;
    const std::size_t written = room - zs.avail_out;
    in.remove_prefix(read);
    used += written;
    // With most at 256 the buffer reaches 257 bytes, and filling the last one proves the excess.
    // Tested before the end mark, so a stream that ends on byte 257 is still TooBig.
    if (used > most) {
      outcome = Inflated::TooBig;
      break;
    }
    if (result == Z_STREAM_END) {
      outcome = Inflated::Whole;
      break;
    }
    // Z_BUF_ERROR only means no progress was possible; the stall check below then leaves the
    // outcome Short.
    if (result != Z_OK && result != Z_BUF_ERROR) {
      outcome = Inflated::Broken;
      break;
    }
    if (read == 0 && written == 0) break;  // the input ran out before the stream's end
  }
  inflateEnd(&zs);
  out.resize(used);
  return outcome;
}

}  // namespace zelmora::flash
