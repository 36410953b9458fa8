#include "player/playlist-file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zelmora::player {

std::string playlistTextOf(const platform::ReportList& list) {
  std::string text;
  std::string_view previous;
  const int n = list.rowCount();
  for (int i = 0; i < n; ++i) {
    const std::string_view title = list.titleView(i);
    if (title != previous) {
      text += title;
      text += kLineEnd;
    }
    previous = title;
  }
  return text;
}

std::string listFileLine(std::string_view playlistText) {
  std::string line;
  line.reserve(playlistText.size() + kLineEnd.size());
  line += playlistText;
  line += kLineEnd;
  return line;
}

std::vector<platform::TextRows::Span> listFileRows(std::string_view text) {
  std::vector<platform::TextRows::Span> rows;
  const char* p = text.data();
  const char* const end = p + text.size();
  rows.reserve(static_cast<std::size_t>(std::count(p, end, '\n')) + 1);
  while (p < end) {
    // One pass per line for its end and its first zero byte, which ends the row's title.
    const char* q = p;
    const char* zero = nullptr;
    // Eight bytes at a time up to the first that could be CR, LF or zero (one below 14).
    while (end - q >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, q, 8);
      if ((eight - 0x0E0E0E0E0E0E0E0EULL) & ~eight & 0x8080808080808080ULL) break;
      q += 8;
    }
    for (; q < end; ++q) {
      const char c = *q;
      if (static_cast<unsigned char>(c) > '\r') continue;
      if (c == '\r' || c == '\n') break;
      if (c == '\0' && !zero) zero = q;
    }
    rows.push_back({static_cast<std::size_t>(p - text.data()),
                    static_cast<std::size_t>((zero ? zero : q) - p)});
    p = q;
    if (p < end) {
      const char ended = *p++;
      if (ended == '\r' && p < end && *p == '\n') ++p;
    }
  }
  return rows;
}

}  // namespace zelmora::player
