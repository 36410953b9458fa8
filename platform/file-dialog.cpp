/*
 * Holds the plain-text rules of the file dialogs: which title to show and how a filter string
 * splits into pairs; both functions work from their arguments alone.
 */
#include "platform/file-dialog.h"

namespace zelmora::platform {

std::string shownTitle(FileDialog::Kind kind, const std::string& title) {
  if (!title.empty()) return title;
  return kind == FileDialog::Kind::Save ? "另存为" : "打开";
}

std::vector<std::pair<std::string, std::string>> parseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  // The <= matters: for "a|" the pass at start == size adds the empty last field that the check
  // below removes again.
  while (start <= filter.size()) {
    auto bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  // The "|" that closes a list ends it; it does not open an empty last field.
  if (!filter.empty() && filter.back() == '|') parts.pop_back();
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty()) continue;
    pairs.emplace_back(parts[i], parts[i + 1]);
  }
  return pairs;
}

}  // namespace zelmora::platform
