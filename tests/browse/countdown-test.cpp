/*
 * Pins down how a countdown kept as text is decremented, compared with two and written back, using
 * plain strings and no viewer.
 */
#include <gtest/gtest.h>

#include <string>

#include "browse/countdown.h"

namespace zelmora::browse {
namespace {

// Empty text counts as 0, so it becomes "-1" just as "0" does, and the value is not held at zero.
TEST(Countdown, DecrementReadsTheTextAsANumberAndWritesDecimalText) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"300", "299"}, {"2", "1"}, {"1", "0"}, {"0", "-1"}, {"", "-1"}, {"-1", "-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("before \"") + c.before + "\"");
    std::string text = c.before;
    decrementCountdown(text);
    EXPECT_EQ(text, c.after);
  }
}

// Two rows bracket the tolerance: 1.9999998 is 0.0000002 short of 2 and still below, while
// 1.99999995 is 0.00000005 short and counts as 2.
TEST(Countdown, BelowTwoHasATolerance) {
  struct Case {
    const char* text;
    bool below;
  } cases[] = {
      {"", true},          {"0", true},
      {"-1", true},        {"1", true},
      {"1.9999998", true}, {"1.99999995", false},
      {"2", false},        {"3", false},
      {"300", false},      {"not a number", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(countdownBelowTwo(c.text), c.below);
  }
}

TEST(Countdown, WritesWholeNumbers) {
  // Starting from long text shows that the whole string is replaced, with no tail left behind
  // "300".
  std::string text = "something long enough to have needed the heap";
  writeCountdown(text, 300);
  EXPECT_EQ(text, "300");
  writeCountdown(text, 0);
  EXPECT_EQ(text, "0");
  writeCountdown(text, -1);
  EXPECT_EQ(text, "-1");
}

}  // namespace
}  // namespace zelmora::browse
