#pragma once
// The one family of prefix, suffix and scheme tests. Case is folded for ASCII letters only, as a
// URI scheme, a file extension or an ini key is compared; any other byte must match as it is.

#include <cstddef>
#include <string_view>

namespace zelmora::platform::text {

constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

constexpr bool startsWith(std::string_view s, std::string_view prefix) {
  return s.starts_with(prefix);
}

constexpr bool endsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

// a and b are the same text but for the case of ASCII letters.
constexpr bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

constexpr bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalsNoCase(s.substr(0, prefix.size()), prefix);
}

constexpr bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && equalsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// True when uri begins with "scheme:", the scheme in any case.
constexpr bool hasScheme(std::string_view uri, std::string_view scheme) {
  return uri.size() > scheme.size() && uri[scheme.size()] == ':' && startsWithNoCase(uri, scheme);
}

}  // namespace zelmora::platform::text
