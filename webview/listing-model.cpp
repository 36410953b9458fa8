/*
 * Holds the rules of a folder listing: names are classed by suffix, dot names are recognised as
 * hidden, entries are ordered and cut to a limit, and sizes are turned into text. The functions
 * touch no file system and work only on the names and numbers passed in.
 */
#include "webview/listing-model.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/text.h"

namespace zelmora::webview {
namespace {

// A name that is only the suffix (".swf") has no kind.
bool endsWithAnyCase(const std::string& name, std::string_view suffix) {
  return name.size() > suffix.size() && platform::text::endsWithNoCase(name, suffix);
}

}  // namespace

std::string grouped(unsigned long long n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: "1234567" gets one before the 2
    // and one before the 5. The i > 0 test keeps "123" from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

EntryKind kindOfFileName(const std::string& name) {
  if (endsWithAnyCase(name, ".url")) return EntryKind::Shortcut;
  if (endsWithAnyCase(name, ".swf")) return EntryKind::Movie;
  for (const char* page : {".html", ".htm", ".xhtml", ".shtml", ".mht", ".mhtml"}) {
    if (endsWithAnyCase(name, page)) return EntryKind::Page;
  }
  for (const char* picture : {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp", ".svg", ".ico"}) {
    if (endsWithAnyCase(name, picture)) return EntryKind::Picture;
  }
  return EntryKind::Other;
}

bool isHiddenName(const std::string& name) { return !name.empty() && name[0] == '.'; }

std::string sizeText(long long bytes) {
  if (bytes < 0) return "";
  // Adding 1023 rounds up: 1024 bytes give 1, 1025 give 2, and 0 stays 0. The sum is unsigned so
  // that it cannot overflow near the largest long long.
  const unsigned long long kb = (static_cast<unsigned long long>(bytes) + 1023) / 1024;
  return grouped(kb) + " KB";
}

void orderEntries(std::vector<FolderEntry>& entries,
                  const std::function<std::string(const std::string& name)>& keyOf,
                  std::size_t keep) {
  struct Keyed {
    bool folder;
    std::string key;
    FolderEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (FolderEntry& e : entries) {
    // The key is computed once per entry, not in each comparison, and before the entry is moved
    // away.
    std::string key = keyOf(e.name);
    keyed.push_back({e.kind == EntryKind::Folder, std::move(key), std::move(e)});
  }
  // Names in a folder are unique, so the order is total and a partial sort gives the same
  // first rows as a full one.
  const auto before = [](const Keyed& a, const Keyed& b) {
    if (a.folder != b.folder) return a.folder;
    if (const int c = a.key.compare(b.key); c != 0) return c < 0;
    return a.entry.name < b.entry.name;
  };
  // The default keep is the largest size_t, so this minimum both means "all" and holds the sort's
  // middle iterator in range.
  const std::size_t kept = std::min(keep, keyed.size());
  std::partial_sort(keyed.begin(), keyed.begin() + static_cast<std::ptrdiff_t>(kept), keyed.end(),
                    before);
  entries.clear();
  entries.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) entries.push_back(std::move(keyed[i].entry));
}

}  // namespace zelmora::webview
