#pragma once
// hideCountdown: a count of timer ticks held as decimal text, shared by the toolbar and the
// menu button.

#include <string>

namespace zelmora::browse {

// The number the text holds; the empty text (and anything that is not a number) reads 0.
double readCountdown(const std::string& text);

// Replaces text with the decimal form of a whole number ("300", "-1"). Short texts stay in the
// string's own buffer, so the tick routine does not allocate.
void writeCountdown(std::string& text, long long value);

// Reads, subtracts 1 and writes back: "300" becomes "299", "" and "0" become "-1".
void decrementCountdown(std::string& text);

// "Less than 2" as the tick routine compares it: on the number read, 1e-7 below 2.
bool countdownBelowTwo(const std::string& text);

}  // namespace zelmora::browse
