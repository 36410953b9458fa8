/*
 * Works out the engine's memory limit, picks its processes out of /proc texts, adds up what a
 * process holds of its own, and turns that into the wait before the next look. The functions keep
 * no state and do no reading themselves; the caller passes in the texts and figures.
 */
#include "webview/engine-memory.h"

#include <algorithm>

#include "webview/whole-number.h"

namespace zelmora::webview {

unsigned memoryLimitMb(std::string_view setting, std::uint64_t physicalMb) {
  if (auto value = wholeNumber(setting);
      value && *value >= kLeastMemoryLimitMb && *value <= kMostMemoryLimitMb)
    return static_cast<unsigned>(*value);
  // A third of 16384 MB is 5461, cut to 2048; a third of 600 MB is 200, raised to 512. Unknown
  // memory, given as 0, also ends at 512.
  return static_cast<unsigned>(
      std::clamp<std::uint64_t>(physicalMb / 3, kLeastDefaultLimitMb, kMostDefaultLimitMb));
}

std::vector<int> childPids(std::string_view text) {
  std::vector<int> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of(" \n", at);
    if (end == std::string_view::npos) end = text.size();
    // The upper bound is the largest int, so the cast below cannot change the value.
    if (auto pid = wholeNumber(text.substr(at, end - at)); pid && *pid > 0 && *pid <= 0x7fffffff)
      out.push_back(static_cast<int>(*pid));
    // Steps over the separator; after the last entry this lies past the end and stops the loop.
    at = end + 1;
  }
  return out;
}

bool isEngineProcess(std::string_view comm) {
  if (!comm.empty() && comm.back() == '\n') comm.remove_suffix(1);
  return comm == "WebKitWebProces" || comm == "WebKitNetworkPr";
}

std::optional<std::uint64_t> ownResidentKb(std::string_view status) {
  std::optional<std::uint64_t> anon, shmem;
  std::size_t at = 0;
  // Stops once both figures are found, so lines after them are not examined.
  while (at < status.size() && (!anon || !shmem)) {
    std::size_t end = status.find('\n', at);
    if (end == std::string_view::npos) end = status.size();
    std::string_view line = status.substr(at, end - at);
    at = end + 1;
    std::optional<std::uint64_t>* field = nullptr;
    if (line.starts_with("RssAnon:")) field = &anon;
    if (line.starts_with("RssShmem:")) field = &shmem;
    if (!field) continue;
    line.remove_prefix(line.find(':') + 1);
    const std::size_t first = line.find_first_not_of(" \t");
    // A matching line in an unexpected form fails the whole reading rather than counting as zero,
    // which would make the process look smaller than it is.
    if (first == std::string_view::npos || !line.ends_with(" kB")) return std::nullopt;
    // The 3 is the length of " kB", leaving just the digits.
    line = line.substr(first, line.size() - first - 3);
    *field = wholeNumber(line);
    if (!*field) return std::nullopt;
  }
  if (!anon || !shmem) return std::nullopt;
  return *anon + *shmem;
}

unsigned msToNextCheck(std::uint64_t limitKb, std::uint64_t highestKb,
                       std::uint64_t fastestGrowthKbPerSecond) {
  const std::uint64_t allowedKb = limitKb + limitKb / 5;
  // Besides giving the shortest wait, this keeps the unsigned subtraction below from wrapping
  // around.
  if (highestKb >= allowedKb) return kShortestWatchMs;
  // The constant is a floor, so the division cannot be by zero even when no growth was seen.
  std::uint64_t rate = std::max(fastestGrowthKbPerSecond, kFastestGrowthKbPerSecond);
  // With a limit of 2560 MB, 3072 MB are allowed. A process at 1024 MB has 2048 MB left, which at
  // 4096 MB/s takes 500 ms.
  return static_cast<unsigned>(std::clamp<std::uint64_t>((allowedKb - highestKb) * 1000 / rate,
                                                         kShortestWatchMs, kLongestWatchMs));
}

}  // namespace zelmora::webview
