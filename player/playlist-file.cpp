/*
 * Turns list rows into playlist text and back, purely in memory; callers do the encoding and the
 * disk access. Saving and reopening is not exact: adjacent repeats are dropped, and the extra line
 * end from listFileLine comes back as an empty row.
 */
#include "player/playlist-file.h"

#include <cstring>

namespace zelmora::player {

std::string playlistTextOf(const platform::ReportList& list) {
  std::string text;
  std::string previous;
  const int n = list.rowCount();
  for (int i = 0; i < n; ++i) {
    std::string title = list.title(i);
    if (title != previous) {
      text += title;
      text += kLineEnd;
    }
    // Updated for skipped rows too, so only neighbours count: A, A, B, A is saved as A, B, A.
    previous = std::move(title);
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

std::vector<std::string> listFileRows(std::string_view text) {
  std::vector<std::string> rows;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (const void* zero = std::memchr(line.data(), '\0', line.size())) {
      line = line.substr(0, static_cast<const char*>(zero) - line.data());
    }
    rows.emplace_back(line);
    pos = end;
    if (pos < text.size()) {
      char ended = text[pos++];
      // Taking CR LF as one end keeps "a\r\nb" at two rows, while "a\r\rb" gives three.
      if (ended == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
  }
  return rows;
}

}  // namespace zelmora::player
