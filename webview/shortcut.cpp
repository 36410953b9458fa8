#include "webview/shortcut.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"

namespace zelmora::webview {
namespace {

using platform::text::endsWithNoCase;
using platform::text::equalsNoCase;

// The blanks a key file trims (GLib's ASCII space: not the vertical tab).
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool isAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The key-file grammar the program has always read shortcuts with (GLib's): a group line is
// "[name]" with only blanks or tabs after it, a name without brackets or control characters.
std::optional<std::string_view> groupName(std::string_view line) {
  if (line.empty() || line[0] != '[') return std::nullopt;
  auto close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  if (line.find_first_not_of(" \t", close + 1) != std::string_view::npos) return std::nullopt;
  return line.substr(1, line.rfind(']') - 1);
}

bool isGroupName(std::string_view name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return c == '[' || c == ']' || u < 0x20 || u == 0x7f;
  });
}

// A key: no brackets but an optional locale suffix "[zh_CN.UTF-8@x]", no blank at either end.
bool isKeyName(std::string_view key) {
  std::size_t q = 0;
  while (q < key.size() && key[q] != '=' && key[q] != '[' && key[q] != ']') ++q;
  if (q == 0 || key[0] == ' ' || key[q - 1] == ' ') return false;
  if (q < key.size() && key[q] == '[') {
    ++q;
    while (q < key.size() && (isAsciiAlnum(key[q]) || static_cast<unsigned char>(key[q]) >= 0x80 ||
                              key[q] == '-' || key[q] == '_' || key[q] == '.' || key[q] == '@'))
      ++q;
    if (q >= key.size() || key[q] != ']') return false;
    ++q;
  }
  return q == key.size();
}

struct Group {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;  // in the order of the file
};

// The groups of a key file (sections of one name merged), nullopt when it is not one.
std::optional<std::vector<Group>> readKeyFile(std::string_view text) {
  std::vector<Group> groups;
  Group* current = nullptr;
  bool first = true;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line[0] == '#') continue;
    if (auto name = groupName(line)) {
      if (!isGroupName(*name)) return std::nullopt;
      auto same = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.name == *name; });
      if (same == groups.end()) same = groups.insert(groups.end(), Group{std::string(*name), {}});
      first = same == groups.begin();
      current = &*same;
      continue;
    }
    auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0 || !current) return std::nullopt;
    std::string_view key = line.substr(0, equals);
    while (!key.empty() && isBlank(key.back())) key.remove_suffix(1);
    if (!isKeyName(key)) return std::nullopt;
    std::string_view value = line.substr(equals + 1);
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    // A key file declares no other encoding than UTF-8 in its first group.
    if (first && key == "Encoding" && !equalsNoCase(value, "UTF-8")) return std::nullopt;
    current->keys.emplace_back(key, value);
  }
  return groups;
}

// The scheme of uri in lower case: a letter, then letters, digits, '+', '-' or '.', then ':'.
std::string schemeOf(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAsciiAlnum(uri[0]) ||
      (uri[0] >= '0' && uri[0] <= '9'))
    return {};
  std::string scheme;
  for (char c : uri.substr(0, colon)) {
    if (!isAsciiAlnum(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += platform::text::asciiLower(c);
  }
  return scheme;
}

}  // namespace

std::optional<std::string> shortcutAddress(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Windows writes CR LF; a bare CR would end up inside the value.
  std::string lines;
  lines.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\0') lines += c;
  }
  auto groups = readKeyFile(lines);
  if (!groups) return std::nullopt;
  for (const Group& group : *groups) {
    if (!equalsNoCase(group.name, "InternetShortcut")) continue;
    for (const auto& [name, unused] : group.keys) {
      if (!equalsNoCase(name, "URL")) continue;
      // A key written twice holds its last value. The raw value: a Windows path in a URL
      // holds backslashes that are no escapes.
      auto last = std::find_if(group.keys.rbegin(), group.keys.rend(),
                               [&](const auto& k) { return k.first == name; });
      std::string url = last->second;
      while (!url.empty() && (url.back() == ' ' || url.back() == '\t')) url.pop_back();
      std::string scheme = schemeOf(url);
      if (scheme != "http" && scheme != "https" && scheme != "ftp" && scheme != "file") continue;
      std::string_view rest = std::string_view(url).substr(scheme.size() + 1);
      if (rest.find_first_not_of('/') == std::string_view::npos) continue;  // "http://" alone
      return url;
    }
  }
  return std::nullopt;
}

bool isShortcutUri(std::string_view uri) {
  if (!platform::text::startsWithNoCase(uri, "file://")) return false;
  std::string_view path = uri.substr(0, uri.find_first_of("?#"));
  return endsWithNoCase(path, ".url");
}

}  // namespace zelmora::webview
