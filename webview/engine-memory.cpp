#include "webview/engine-memory.h"

#include <algorithm>

#include "webview/whole-number.h"

namespace zelmora::webview {

unsigned memoryLimitMb(std::string_view setting, std::uint64_t physicalMb) {
  if (auto value = wholeNumber(setting);
      value && *value >= kLeastMemoryLimitMb && *value <= kMostMemoryLimitMb)
    return static_cast<unsigned>(*value);
  return static_cast<unsigned>(
      std::clamp<std::uint64_t>(physicalMb / 3, kLeastDefaultLimitMb, kMostDefaultLimitMb));
}

std::vector<int> childPids(std::string_view text) {
  std::vector<int> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of(" \n", at);
    if (end == std::string_view::npos) end = text.size();
    if (auto pid = wholeNumber(text.substr(at, end - at)); pid && *pid > 0 && *pid <= 0x7fffffff)
      out.push_back(static_cast<int>(*pid));
    at = end + 1;
  }
  return out;
}

bool isEngineProcess(std::string_view comm) {
  if (!comm.empty() && comm.back() == '\n') comm.remove_suffix(1);
  return comm == "WebKitWebProces" || comm == "WebKitNetworkPr";
}

std::optional<std::uint64_t> ownResidentKb(std::string_view statm, long pageKb) {
  // size resident shared text lib data dt
  std::uint64_t fields[3] = {};
  std::size_t at = 0;
  for (auto& field : fields) {
    std::size_t end = statm.find_first_of(" \n", at);
    if (end == std::string_view::npos) end = statm.size();
    auto value = wholeNumber(statm.substr(at, end - at));
    if (!value) return std::nullopt;
    field = *value;
    at = end + 1;
  }
  if (pageKb <= 0 || fields[2] > fields[1]) return std::nullopt;
  return (fields[1] - fields[2]) * static_cast<std::uint64_t>(pageKb);
}

unsigned msToNextCheck(std::uint64_t limitKb, std::uint64_t highestKb,
                       std::uint64_t fastestGrowthKbPerSecond) {
  const std::uint64_t allowedKb = limitKb + limitKb / 5;
  if (highestKb >= allowedKb) return kShortestWatchMs;
  std::uint64_t rate = std::max(fastestGrowthKbPerSecond, kFastestGrowthKbPerSecond);
  return static_cast<unsigned>(std::clamp<std::uint64_t>((allowedKb - highestKb) * 1000 / rate,
                                                         kShortestWatchMs, kLongestWatchMs));
}

}  // namespace zelmora::webview
