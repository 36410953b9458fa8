/*
 * Checks that inflating zlib data reports the right one of four outcomes and leaves the right
 * bytes in the output, including what was inflated before a stop.
 */
#include "flash/inflate.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/flash/swf-writer.h"

namespace zelmora::flash {
namespace {

const char* nameOf(Inflated outcome) {
  switch (outcome) {
    case Inflated::Whole: return "whole";
    case Inflated::Short: return "short";
    case Inflated::Broken: return "broken";
    case Inflated::TooBig: return "too big";
  }
  return "?";
}

TEST(Inflate, EachOutcomeAndWhatWasInflatedBeforeIt) {
  const std::string text(300000, 'x');  // more than one chunk of the inflater's buffer
  const std::string packed = swf_writer::deflate(text);
  const std::string tail = swf_writer::deflate("abc");
  struct Case {
    const char* name;
    std::string in;
    // The cap on inflated bytes. Output that passes it stops one byte beyond: a cap of 1000 leaves
    // 1001 bytes, and a cap of 299999 leaves all 300000.
    std::size_t most;
    Inflated outcome;
    std::string out;  // what out holds afterwards
  };
  const Case cases[] = {
      {"whole", packed, 1 << 20, Inflated::Whole, text},
      {"exactly the cap", packed, text.size(), Inflated::Whole, text},
      {"one byte over the cap", packed, text.size() - 1, Inflated::TooBig, text},
      {"far over the cap", packed, 1000, Inflated::TooBig, text.substr(0, 1001)},
      // The checksum is missing: every byte is out, the stream never ended.
      {"cut before the end mark", tail.substr(0, tail.size() - 4), 1 << 20, Inflated::Short, "abc"},
      {"nothing", "", 1 << 20, Inflated::Short, ""},
      {"not zlib", std::string(64, '\x55'), 1 << 20, Inflated::Broken, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts out filled, so the rows that expect an empty result also prove that old contents are
    // dropped.
    std::string out = "left over";
    EXPECT_STREQ(nameOf(inflate(c.in, c.most, out)), nameOf(c.outcome));
    EXPECT_EQ(out.size(), c.out.size());
    // Compared as a bool so that a failure does not print 300000 characters; the size check above
    // gives the useful number.
    EXPECT_TRUE(out == c.out);
  }
}

}  // namespace
}  // namespace zelmora::flash
