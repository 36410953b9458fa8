#pragma once
// How much memory the engine's processes may take and how they are found and measured: the
// rules of the memory watch, read from texts of /proc so they run without the engine.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zelmora::webview {

// The memory limit, in MB, of each of the engine's web and network processes: the setting's
// text when it is a whole number from kLeastMemoryLimitMb to kMostMemoryLimitMb, else a
// third of the machine's memory (physicalMb), at least kLeastDefaultLimitMb and at most
// kMostDefaultLimitMb. A process past its limit is ended by the engine.
inline constexpr unsigned kLeastMemoryLimitMb = 64;
inline constexpr unsigned kMostMemoryLimitMb = 1024 * 1024;
inline constexpr unsigned kLeastDefaultLimitMb = 512;
inline constexpr unsigned kMostDefaultLimitMb = 2048;
unsigned memoryLimitMb(std::string_view setting, std::uint64_t physicalMb);

// The process ids a /proc/<pid>/task/<tid>/children text lists (blank-separated); whatever is
// not a positive number is skipped.
std::vector<int> childPids(std::string_view text);

// True for the name (/proc/<pid>/comm, its newline or not) of the engine's web or network
// process, whose names the kernel cuts to 15 characters.
bool isEngineProcess(std::string_view comm);

// The memory a process has of its own, in KB: its resident anonymous pages and shared memory
// (RssAnon and RssShmem of the text of /proc/<pid>/status): what a page's scripts, pictures and
// canvases take. The library and file pages every process of the machine maps are not the
// page's (some 150 MB of an idle web process). nullopt when the text has not both lines.
std::optional<std::uint64_t> ownResidentKb(std::string_view status);

// How long the memory watch may wait before it looks again, in milliseconds: the time until
// a process at highestKb could pass its limit by a fifth, growing at the fastest rate seen since
// the last look or at kFastestGrowthKbPerSecond when that is faster, from kShortestWatchMs to
// kLongestWatchMs. A page can take memory as fast as it is touched (2.6 GB/s on one core was
// measured here), so a page far below a 2 GB limit is looked at about twice a second, one
// near its limit every few milliseconds.
inline constexpr std::uint64_t kFastestGrowthKbPerSecond = 4 * 1024 * 1024;
inline constexpr unsigned kShortestWatchMs = 5;
inline constexpr unsigned kLongestWatchMs = 4000;
unsigned msToNextCheck(std::uint64_t limitKb, std::uint64_t highestKb,
                       std::uint64_t fastestGrowthKbPerSecond);

}  // namespace zelmora::webview
