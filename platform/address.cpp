#include "platform/address.h"

#include <cctype>

#include "platform/utf8.h"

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

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool isIpv4(std::string_view host) {
  int parts = 0;
  while (true) {
    auto dot = host.find('.');
    std::string_view part = host.substr(0, dot);
    if (!allDigits(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// A label of a host name: letters, digits and inner hyphens; bytes of UTF-8 letters too, so
// "例子.中国" is a host.
bool isLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
    return false;
  for (char c : label) {
    auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '-' && u < 0x80) return false;
  }
  return true;
}

// "localhost" or two or more labels whose last is not a number ("1.5" is a number, not a
// host; IPv4 addresses are checked apart).
bool isHostName(std::string_view host) {
  if (host == "localhost") return true;
  int labels = 0;
  std::string_view last;
  while (true) {
    auto dot = host.find('.');
    last = host.substr(0, dot);
    if (!isLabel(last)) return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return labels >= 2 && !allDigits(last) && !std::isdigit(static_cast<unsigned char>(last.front()));
}

// host [":" port] [("/" | "?" | "#") rest], nothing blank anywhere.
bool looksLikeHost(std::string_view text) {
  for (char c : text) {
    if (isBlank(c) || static_cast<unsigned char>(c) < 0x20) return false;
  }
  auto end = text.find_first_of("/?#");
  std::string_view authority = text.substr(0, end);
  if (auto at = authority.find('@'); at != std::string_view::npos) return false;
  auto colon = authority.find(':');
  std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    if (!allDigits(port) || port.size() > 5 || std::stoi(std::string(port)) > 65535) return false;
  }
  return isIpv4(host) || isHostName(host);
}

// "C:", "C:\\x", "D:a": the drive table maps them all.
bool isDrivePath(std::string_view text) {
  return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

}  // namespace

TypedKind classifyTyped(std::string_view text,
                        const std::function<bool(const std::string&)>& fileExists) {
  std::string_view t = trimmed(text);
  if (t.empty() || t.front() == '/' || t.front() == '\\' || isDrivePath(t))
    return TypedKind::Address;
  // "localhost:8080" and "www.example.com:8080" read as schemes; a host with a port wins.
  bool host = looksLikeHost(t);
  if (!host && hasUrlScheme(t)) return TypedKind::Address;
  std::string path = localPath(text, {});
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  if (fileExists && fileExists(path)) return TypedKind::Address;
  return host ? TypedKind::Host : TypedKind::Words;
}

std::string hostAddress(std::string_view text) { return "http://" + std::string(trimmed(text)); }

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

std::string drivePath(std::string_view name, const std::vector<Drive>& drives) {
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  if (name.size() < 2 || name[1] != ':' || !std::isalpha(static_cast<unsigned char>(name[0])) ||
      (name.size() > 2 && name[2] != '/' && name[2] != '\\'))
    return {};
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  for (const auto& d : drives) {
    if (d.letter == letter) return localPath(name, drives);
  }
  return {};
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
    while (j + 2 < uri.size() && uri[j] == '%' && hexValue(uri[j + 1]) >= 0 &&
           hexValue(uri[j + 2]) >= 0) {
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
      std::size_t n = utf8::sequenceLength(bytes, k);
      // A blank inside a name reads as a blank ("Zelmora 教程"); one that ends the address
      // would be invisible, so it stays escaped.
      const bool innerBlank = n == 1 && bytes[k] == ' ' && escape + 3 < uri.size();
      bool keepEscaped = n == 0 || !(readableWhenDecoded(bytes, k, n) || innerBlank);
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

std::string shownAddress(std::string_view uri) {
  if (uri.size() <= kLongestShownAddress) return displayAddress(uri);
  std::size_t cut = kLongestShownAddress;
  if (uri[cut - 1] == '%') {
    cut -= 1;
  } else if (uri[cut - 2] == '%') {
    cut -= 2;
  }
  std::string shown = displayAddress(uri.substr(0, cut));
  // A character of the last escapes decoded is not left cut in half.
  std::size_t last = shown.size();
  while (last > 0 && shown.size() - last < 4 &&
         (static_cast<unsigned char>(shown[last - 1]) & 0xC0) == 0x80)
    --last;
  if (last > 0 && static_cast<unsigned char>(shown[last - 1]) >= 0xC0 &&
      utf8::sequenceLength(shown, last - 1) != shown.size() - (last - 1))
    shown.resize(last - 1);
  return shown;
}

std::size_t engineLength(std::string_view uri) {
  // Kept as they are in every part of an address; anything else may come out escaped.
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=:@/?#[]%";
  std::size_t length = 0;
  for (const char c : uri) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      kKept.find(c) != std::string_view::npos;
    length += kept ? 1 : 3;
  }
  return length;
}

}  // namespace zelmora::platform
