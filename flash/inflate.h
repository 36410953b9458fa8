#pragma once
// zlib streams of movies that come from anywhere: inflated never past a cap.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmora::flash {

enum class Inflated { Whole, Short, Broken, TooBig };

// Inflates the zlib stream in into out (replaced), never more than most + 1 bytes; out holds
// what was inflated whatever the outcome. Short: the stream ends before its end mark; Broken:
// its data is not zlib; TooBig: it holds more than most bytes.
Inflated inflate(std::string_view in, std::size_t most, std::string& out);

}  // namespace zelmora::flash
