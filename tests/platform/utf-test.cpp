// The bounded prefix a one-line display shows of a text that may be megabytes long.
#include "platform/posix/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::posix::utf {
namespace {

// Holds shownPrefix to a limit counted in bytes and to cutting between UTF-8 characters, with "…"
// added outside the limit when text is left out.
TEST(ShownPrefix, Table) {
  struct Row {
    const char* name;
    std::string text;
    std::size_t max;
    std::string shown;
  };
  // In "a歌歌" the characters start at bytes 0, 1 and 4. A limit of 5 falls inside the last one, so
  // the cut goes back to 4.
  const Row rows[] = {
      {"short text as it is", "abc", 3, "abc"},
      {"empty", "", 0, ""},
      {"cut ASCII", "abcdef", 4, "abcd…"},
      {"cut inside a three-byte character goes back to its start", "a歌歌", 5, "a歌…"},
      {"cut right after a character keeps it", "a歌歌", 4, "a歌…"},
      {"cut inside a four-byte character", "a\xF0\x9F\x8E\xB5z", 3, "a…"},
      {"cut before anything whole", "歌", 2, "…"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(shownPrefix(r.text, r.max), r.shown);
  }
}

TEST(ShownPrefix, AHugeTextGivesABoundedValidPrefix) {
  std::string huge;
  while (huge.size() < (8u << 20)) huge += "歌曲地址/";
  std::string shown = shownPrefix(huge, 1024);
  EXPECT_LE(shown.size(), 1024u + 3);
  EXPECT_TRUE(isValid(shown));
  // The last three bytes are the "…"; what precedes them must be the text's own beginning.
  EXPECT_EQ(huge.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0);
}

}  // namespace
}  // namespace zelmora::posix::utf
