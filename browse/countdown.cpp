#include "browse/countdown.h"

#include <charconv>
#include <cmath>

namespace zelmora::browse {

double readCountdown(const std::string& text) {
  double value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // A leading '+' is not accepted by from_chars; the routine never writes one, but a number
  // is a number.
  if (first != last && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr == first || !std::isfinite(value)) return 0;
  return value;
}

void writeCountdown(std::string& text, long long value) {
  char buffer[24];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;  // 24 characters hold every long long
  text.assign(buffer, ptr);
}

void decrementCountdown(std::string& text) {
  double value = readCountdown(text);
  // The routine only ever writes whole numbers; clamp so a foreign value cannot overflow.
  if (value > 1e15) value = 1e15;
  if (value < -1e15) value = -1e15;
  writeCountdown(text, static_cast<long long>(std::floor(value)) - 1);
}

bool countdownBelowTwo(const std::string& text) { return readCountdown(text) < 2.0 - 1e-7; }

}  // namespace zelmora::browse
