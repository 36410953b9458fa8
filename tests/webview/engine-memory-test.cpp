#include "webview/engine-memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::webview {
namespace {

TEST(MemoryLimit, TakesAWholeNumberInRangeElseAThirdOfTheMachine) {
  struct Case {
    const char* setting;
    std::uint64_t physicalMb;
    unsigned expected;
  };
  const Case cases[] = {
      {"400", 16384, 400},
      {"64", 16384, 64},            // the least a setting may ask
      {"1048576", 16384, 1048576},  // the most
      {"63", 16384, 2048},          // too small to run a page: the default
      {"1048577", 16384, 2048},
      {"", 16384, 2048},  // a third of 16 GB is past the most the default gives
      {"", 3072, 1024},   // a third of the machine
      {"", 600, 512},     // never below the least the default gives
      {"", 0, 512},       // the machine's memory unknown
      {"-400", 16384, 2048},
      {"400MB", 16384, 2048},
      {" 400", 16384, 2048},
      {"4e2", 16384, 2048},
      {"99999999999999999999999", 16384, 2048},  // past 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("setting '") + c.setting + "', " + std::to_string(c.physicalMb) +
                 " MB");
    EXPECT_EQ(memoryLimitMb(c.setting, c.physicalMb), c.expected);
  }
}

// What the memory watch reads of /proc: a wrong figure would end a page for nothing or let
// one take the machine; a wrong process would end something that is not the engine's.
TEST(ProcessMemory, OwnMemoryIsAnonymousAndSharedMemoryNotFilePages) {
  const std::string head = "Name:\tWebKitWebProces\nVmRSS:\t  190000 kB\n";
  struct Case {
    const char* what;
    std::string status;
    std::optional<std::uint64_t> expectedKb;
  };
  const Case cases[] = {
      {"both lines",
       head + "RssAnon:\t   40000 kB\nRssFile:\t  148000 kB\nRssShmem:\t    2000 kB\n", 42000},
      {"no newline at the end", head + "RssAnon:\t1 kB\nRssShmem:\t2 kB", 3},
      {"nothing of its own", "RssAnon:\t0 kB\nRssShmem:\t0 kB\n", 0},
      {"shared memory missing", head + "RssAnon:\t40000 kB\nRssFile:\t148000 kB\n", std::nullopt},
      {"anonymous pages missing", head + "RssShmem:\t2000 kB\n", std::nullopt},
      {"the process is gone", "", std::nullopt},
      {"not a number", "RssAnon:\t4x0 kB\nRssShmem:\t0 kB\n", std::nullopt},
      {"a negative number", "RssAnon:\t-40 kB\nRssShmem:\t0 kB\n", std::nullopt},
      {"no unit", "RssAnon:\t40\nRssShmem:\t0 kB\n", std::nullopt},
      {"only a name that starts alike", "RssAnonX:\t40 kB\nRssShmem:\t0 kB\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ownResidentKb(c.status), c.expectedKb);
  }
}

TEST(ProcessMemory, ChildrenAndTheEngineProcessesAmongThem) {
  EXPECT_EQ(childPids("4242 4250 "), (std::vector<int>{4242, 4250}));
  EXPECT_EQ(childPids("17\n"), (std::vector<int>{17}));
  EXPECT_EQ(childPids(""), (std::vector<int>{}));
  EXPECT_EQ(childPids("0 -3 x12 12x 99999999999 8 "), (std::vector<int>{8}));
  for (const char* name : {"WebKitWebProces\n", "WebKitNetworkPr\n", "WebKitWebProces"})
    EXPECT_TRUE(isEngineProcess(name)) << name;
  for (const char* name : {"bwrap\n", "surf\n", "WebKitWeb\n", "xWebKitWebProces\n", ""})
    EXPECT_FALSE(isEngineProcess(name)) << name;
}

TEST(ProcessMemory, LooksAgainSoonerTheLessRoomIsLeft) {
  constexpr std::uint64_t MB = 1024;
  struct Case {
    const char* what;
    std::uint64_t limitKb, highestKb, growthKbPerSecond;
    unsigned expected;
  };
  // At the fastest growth (4 GB/s) up to a fifth past the limit: 2560 MB allow 3072 MB.
  const Case cases[] = {
      {"an idle page far below its limit", 2560 * MB, 1024 * MB, 0, 500},
      {"at its limit", 2560 * MB, 2560 * MB, 0, 125},
      {"a small limit", 640 * MB, 256 * MB, 0, 125},
      {"a page growing faster than assumed", 2560 * MB, 1024 * MB, 8192 * MB, 250},
      {"slower growth than assumed changes nothing", 2560 * MB, 1024 * MB, 10 * MB, 500},
      {"a fifth past the limit (a process not yet ended)", 300 * MB, 360 * MB, 0, 5},
      {"far past the limit", 300 * MB, 900 * MB, 0, 5},
      {"just below a fifth past", 300 * MB, 360 * MB - 1, 0, 5},
      {"a limit so large it waits the longest", 1024 * 1024 * MB, 0, 0, 4000},
      {"no engine process yet", 2560 * MB, 0, 0, 750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(msToNextCheck(c.limitKb, c.highestKb, c.growthKbPerSecond), c.expected);
  }
}

}  // namespace
}  // namespace zelmora::webview
