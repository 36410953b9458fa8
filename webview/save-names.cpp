/*
 * Makes a file name from a page's title or address: choose a source, replace forbidden characters,
 * trim, shorten, then add the extension. wantsWebArchive reads the format back from a name's
 * ending.
 */
#include "webview/save-names.h"

#include "platform/text.h"
#include "platform/utf8.h"

namespace zelmora::webview {
namespace {

using platform::text::endsWithNoCase;

// Every byte belongs to a well-formed UTF-8 character and none is a NUL.
bool wellFormed(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = text[i] == '\0' ? 0 : platform::utf8::sequenceLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace

std::string saveName(std::string_view title, std::string_view addressPath,
                     std::string_view extension) {
  std::string name(title);
  // Only a blank title falls back to the address; a title of dots alone is trimmed to nothing
  // later and becomes "网页".
  if (name.find_first_not_of(" \t") == std::string::npos) {
    name.clear();
    if (!addressPath.empty()) {
      std::string_view p = addressPath;
      while (!p.empty() && p.back() == '/') p.remove_suffix(1);
      name = std::string(p.substr(p.rfind('/') == std::string_view::npos ? 0 : p.rfind('/') + 1));
      // The extension is added again at the end, so "/a/index.html" is reduced to "index" here to
      // avoid doubling it.
      if (!extension.empty() && endsWithNoCase(name, extension))
        name.resize(name.size() - extension.size());
      if (!wellFormed(name)) name.clear();
    }
  }
  std::string clean;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // Going byte by byte is fine for UTF-8, since the bytes of multibyte characters are all 0x80
    // or above and match none of these.
    if (u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
        c == '<' || c == '>' || c == '|')
      clean += '_';
    else
      clean += c;
  }
  std::size_t first = clean.find_first_not_of(" .");
  clean = first == std::string::npos ? std::string{} : clean.substr(first);
  while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.')) clean.pop_back();
  // The limit covers the name without its extension, which is added afterwards and so is never
  // cut.
  clean = std::string(platform::utf8::clip(clean, 200));
  if (clean.empty()) clean = "网页";
  return clean + std::string(extension);
}

bool wantsWebArchive(std::string_view fileName) {
  return endsWithNoCase(fileName, ".mht") || endsWithNoCase(fileName, ".mhtml");
}

}  // namespace zelmora::webview
