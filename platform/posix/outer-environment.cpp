/*
 * Works out the environment a child process should get, as it stood before the launcher or the
 * program itself changed it. outerEnvironment goes over the given list twice, because a saved
 * value may stand after the variable it belongs to: the first pass gathers the records, the second
 * substitutes and filters. setOwnDefault adds the same kind of record to the live environment, so
 * a list taken from it later has that change undone too.
 */
#include "platform/posix/outer-environment.h"

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace zelmora::posix {
namespace {

constexpr std::string_view kOuter = "ZELMORA_OUTER_";
constexpr std::string_view kUnset = "ZELMORA_OUTER_UNSET";

std::string_view nameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::vector<std::string> outerEnvironment(const std::vector<std::string>& environment) {
  std::map<std::string, std::string, std::less<>> outer;  // name: the value before the launcher
  std::set<std::string, std::less<>> unset;
  for (const std::string& entry : environment) {
    const std::string_view name = nameOf(entry);
    if (name.size() == entry.size()) continue;  // no '=': not an entry
    const std::string_view value = std::string_view(entry).substr(name.size() + 1);
    // Tested first because this name also starts with kOuter and would otherwise be saved as a
    // variable called UNSET.
    if (name == kUnset) {
      std::istringstream words{std::string(value)};
      for (std::string word; words >> word;) unset.insert(word);
    } else if (name.starts_with(kOuter) && name.size() > kOuter.size()) {
      // emplace keeps the first of two entries with the same name.
      outer.emplace(std::string(name.substr(kOuter.size())), std::string(value));
    }
  }
  std::vector<std::string> out;
  std::set<std::string, std::less<>> given;
  for (const std::string& entry : environment) {
    const std::string_view name = nameOf(entry);
    if (name.starts_with(kOuter)) continue;
    if (auto it = outer.find(name); it != outer.end()) {
      out.push_back(it->first + "=" + it->second);
      given.insert(it->first);
    } else if (!unset.contains(name)) {
      out.push_back(entry);
    }
  }
  // A value the launcher unset (GST_PLUGIN_PATH) is back only through its outer entry.
  for (const auto& [name, value] : outer) {
    if (!given.contains(name) && !unset.contains(name)) out.push_back(name + "=" + value);
  }
  return out;
}

void setOwnDefault(const char* name, const char* value) {
  if (std::getenv(name)) return;  // an explicit choice, the machine's or the launcher's
  const std::string outer = std::string(kOuter) + name;
  // A saved value already says what to give back, so the name is not listed as unset.
  if (!std::getenv(outer.c_str())) {
    const char* was = std::getenv(std::string(kUnset).c_str());
    const std::string unset = std::string(was ? was : "") + " " + name;
    ::setenv(std::string(kUnset).c_str(), unset.c_str(), 1);
  }
  ::setenv(name, value, 0);
}

}  // namespace zelmora::posix
