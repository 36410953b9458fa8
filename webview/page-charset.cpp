/*
 * Guesses a charset by walking the text as UTF-8: the first malformed sequence settles on GBK,
 * unless it is merely a character cut off at the end.
 */
#include "webview/page-charset.h"

#include "platform/utf8.h"

namespace zelmora::webview {
namespace {

// Whether tail could begin a well-formed sequence that the cut left unfinished.
bool cutSequence(std::string_view tail) {
  const auto lead = static_cast<unsigned char>(tail[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // Bytes below 0xC2 are continuation bytes or overlong leads and never start a character,
  // whatever length was computed above. E4 B8 passes: two bytes of three.
  if (lead < 0xC2 || lead > 0xF4 || tail.size() >= length) return false;
  for (std::size_t i = 1; i < tail.size(); ++i) {
    if ((static_cast<unsigned char>(tail[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

}  // namespace

const char* undeclaredCharset(std::string_view head, bool whole) {
  bool beyondAscii = false;
  for (std::size_t i = 0; i < head.size();) {
    if (static_cast<unsigned char>(head[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = platform::utf8::sequenceLength(head, i);
    if (length == 0) {
      if (!whole && cutSequence(head.substr(i))) break;
      return "GBK";
    }
    beyondAscii = true;
    i += length;
  }
  return beyondAscii ? "UTF-8" : "GBK";
}

}  // namespace zelmora::webview
