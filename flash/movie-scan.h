#pragma once
// What a movie draws with, read from its tags for the debug log.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmora::flash {

// What a movie's drawing uses, for the debug log: every movie takes the same renderer, since no
// scan sees all a renderer may draw wrong (nor what a script draws later).
enum class MovieDrawing {
  Plain,    // none of the effects below
  Effects,  // filters, blend modes canvas lacks, cached bitmaps, BitmapData, Stage3D, shaders
  Unknown,  // unreadable: LZMA, cut short, broken, too big to read through
};
struct MovieScan {
  MovieDrawing drawing = MovieDrawing::Unknown;
  std::string reason;  // a few words for the debug log
};
// The most of a movie's body that is read (after inflating): bigger ones are Unknown.
inline constexpr std::size_t kMostScanned = std::size_t{64} << 20;
// Reads a whole SWF file: its placements, buttons, sprites and the names its scripts use.
MovieScan scanMovie(std::string_view file, std::size_t most = kMostScanned);
// "plain", "effects" or "unknown".
const char* movieDrawingName(MovieDrawing drawing);

}  // namespace zelmora::flash
