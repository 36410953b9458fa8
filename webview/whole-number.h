#pragma once
// Settings read from the environment as whole numbers.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zelmora::webview {

// A whole decimal number, nothing before or after it; nullopt for anything else, empty included.
inline std::optional<std::uint64_t> wholeNumber(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace zelmora::webview
