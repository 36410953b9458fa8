#include "platform/address.h"

#include <cctype>

namespace zelmora::platform {
namespace {

bool isSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Characters a file URI's path may carry as they are (RFC 3986 pchar without '%', plus '/').
bool unreservedInPath(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == '!' ||
         c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' || c == '+' ||
         c == ',' || c == ';' || c == '=' || c == ':' || c == '@';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the UTF-8 sequence that starts at s[i], 0 when it is not valid there.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  if (n == 2 && c < 0xC2) return 0;
  if (n == 3 && c == 0xE0 && b(i + 1) < 0xA0) return 0;
  if (n == 3 && c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogates
  if (n == 4 && (c > 0xF4 || (c == 0xF0 && b(i + 1) < 0x90) || (c == 0xF4 && b(i + 1) >= 0x90)))
    return 0;
  return n;
}

// Whether the escaped sequence of n bytes at s[i] may be shown decoded. Reserved ASCII
// characters change what a URI means ("%26" is not "&"), so only the unreserved ones are;
// controls and the marks that reorder or hide text stay escaped, so the box shows the
// address as it is.
bool readableWhenDecoded(std::string_view s, std::size_t i, std::size_t n) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  if (n == 1) {
    unsigned char c = b(i);
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
  }
  char32_t c = n == 2   ? ((b(i) & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu)
               : n == 3 ? ((b(i) & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu)
                        : 0x10000;
  if (c >= 0x80 && c <= 0xA0) return false;                     // C1 controls, no-break space
  if (c == 0x061C || c == 0x180E || c == 0xFEFF) return false;  // invisible marks
  if (c >= 0x2000 && c <= 0x200F) return false;                 // spaces, joiners, direction marks
  if (c >= 0x2028 && c <= 0x202F) return false;                 // separators, embeddings, overrides
  if (c >= 0x205F && c <= 0x206F) return false;                 // isolates and invisible operators
  return c != 0x3000;
}

}  // namespace

bool hasUrlScheme(std::string_view address) {
  auto colon = address.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  if (!std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    if (!isSchemeChar(address[i])) return false;
  }
  return true;
}

std::string localPath(std::string_view address, const std::vector<Drive>& drives) {
  std::string path(address);
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    for (const auto& d : drives) {
      if (d.letter != letter) continue;
      std::string rest = path.substr(2);
      std::string root = d.mountPoint == "/" ? "" : d.mountPoint;
      if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) rest = "/" + rest;
      path = root + rest;
      break;
    }
  }
  for (auto& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string toUri(std::string_view address, const std::vector<Drive>& drives) {
  if (hasUrlScheme(address)) return std::string(address);
  std::string path = localPath(address, drives);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  if (path.empty() || path[0] != '/') uri += '/';
  for (unsigned char c : path) {
    if (unreservedInPath(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

std::string displayAddress(std::string_view uri) {
  // Decode runs of escapes to bytes, then keep a decoded run only where it is valid UTF-8 and
  // not a reserved or control ASCII character.
  std::string out;
  std::size_t i = 0;
  while (i < uri.size()) {
    if (uri[i] != '%') {
      out += uri[i++];
      continue;
    }
    std::string bytes;
    std::size_t j = i;
    while (j + 2 < uri.size() && uri[j] == '%' &&
           hexValue(uri[j + 1]) >= 0 && hexValue(uri[j + 2]) >= 0) {
      bytes += static_cast<char>(hexValue(uri[j + 1]) * 16 + hexValue(uri[j + 2]));
      j += 3;
    }
    if (bytes.empty()) {
      out += uri[i++];
      continue;
    }
    std::size_t k = 0;
    std::size_t escape = i;
    while (k < bytes.size()) {
      std::size_t n = utf8SequenceLength(bytes, k);
      bool keepEscaped = n == 0 || !readableWhenDecoded(bytes, k, n);
      if (n == 0) n = 1;
      if (keepEscaped) {
        out.append(uri.substr(escape, 3 * n));
      } else {
        out.append(bytes, k, n);
      }
      k += n;
      escape += 3 * n;
    }
    i = j;
  }
  return out;
}

}  // namespace zelmora::platform
