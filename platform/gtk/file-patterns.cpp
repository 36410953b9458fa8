/*
 * Cuts the field at each semicolon, trims every piece and spells its letters as two-case brackets,
 * because GTK's glob matching is case-sensitive. Empty pieces yield nothing.
 */
#include "platform/gtk/file-patterns.h"

namespace zelmora::gtk {

std::vector<std::string> globsFor(const std::string& patterns) {
  std::vector<std::string> globs;
  std::string::size_type start = 0;
  // After the last piece start is size + 1, which ends the loop: "a;b" gives starts 0, 2 and then
  // 4.
  while (start <= patterns.size()) {
    auto end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string one = patterns.substr(start, end - start);
    start = end + 1;
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    while (!one.empty() && one.back() == ' ') one.pop_back();
    if (one.empty()) continue;
    if (one == "*.*") {
      globs.push_back("*");
      continue;
    }
    std::string glob;
    for (char c : one) {
      const bool lower = c >= 'a' && c <= 'z';
      const bool upper = c >= 'A' && c <= 'Z';
      if (lower || upper) {
        glob += '[';
        glob += c;
        glob += static_cast<char>(lower ? c - 'a' + 'A' : c - 'A' + 'a');
        glob += ']';
      } else {
        glob += c;
      }
    }
    globs.push_back(glob);
  }
  return globs;
}

}  // namespace zelmora::gtk
