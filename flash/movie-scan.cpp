// Reads a movie's tags for the effects its drawing uses, for the debug log. The bytes come from
// anywhere: every read is bounds-checked, inflating stops at a cap, sprites nest only so deep.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "flash/inflate.h"
#include "flash/movie-scan.h"

namespace zelmora::flash {
namespace {

enum Tag : unsigned {
  kEnd = 0,
  kDefineShape = 2,
  kDefineButton = 7,
  kDefineShape2 = 22,
  kDefineShape3 = 32,
  kDefineMorphShape = 46,
  kDefineVideoStream = 60,
  kDefineShape4 = 83,
  kDefineMorphShape2 = 84,
  kDoAction = 12,
  kPlaceObject2 = 26,
  kDefineButton2 = 34,
  kDefineSprite = 39,
  kImportAssets = 57,
  kDoInitAction = 59,
  kPlaceObject3 = 70,
  kImportAssets2 = 71,
  kDoAbcPlain = 72,
  kSymbolClass = 76,
  kDoAbc = 82,
  kPlaceObject4 = 94,
};

// Blend modes Ruffle's canvas renderer draws as the Flash player did (checked pixel by pixel by
// tests/e2e/test_flash_render.py): normal, layer, multiply, screen, lighten, darken, difference,
// add, overlay, hardlight. Subtract, invert, alpha and erase it draws as normal.
bool canvasDraws(unsigned blend) { return blend <= 8 || blend == 13 || blend == 14; }

const char* blendName(unsigned blend) {
  switch (blend) {
    case 9: return "the subtract blend mode";
    case 10: return "the invert blend mode";
    case 11: return "the alpha blend mode";
    case 12: return "the erase blend mode";
    default: return "a blend mode canvas lacks";
  }
}

const char* filterName(unsigned id) {
  static constexpr const char* kNames[] = {"a drop shadow filter",   "a blur filter",
                                           "a glow filter",          "a bevel filter",
                                           "a gradient glow filter", "a convolution filter",
                                           "a colour matrix filter", "a gradient bevel filter"};
  return id < std::size(kNames) ? kNames[id] : "a filter";
}

// Names that, in a script, draw through what canvas lacks or bring in drawing the scan never sees
// (another movie loaded at run time). Matched in any case: ActionScript 1 was not case-sensitive.
constexpr std::string_view kScriptNames[] = {
    "filters",   "blendMode", "cacheAsBitmap", "BitmapData", "Stage3D",
    "Context3D", "Shader",    "loadMovie",     "loadClip",   "Loader",
};

class Bits {
 public:
  Bits(std::string_view data, std::size_t byte) : data_(data), bit_(byte * 8) {}
  bool ok() const { return bit_ <= data_.size() * 8; }
  void align() { bit_ = (bit_ + 7) / 8 * 8; }
  std::size_t byte() const { return bit_ / 8; }
  void seek(std::size_t byte) { bit_ = byte * 8; }
  bool skip(std::size_t n) {
    bit_ += n;
    return bit_ <= data_.size() * 8;
  }
  bool ub(unsigned n, unsigned& out) {
    out = 0;
    for (unsigned i = 0; i < n; ++i) {
      if (bit_ >= data_.size() * 8) return false;
      unsigned byte = static_cast<unsigned char>(data_[bit_ / 8]);
      out = out << 1 | ((byte >> (7 - bit_ % 8)) & 1);
      ++bit_;
    }
    return true;
  }
  // The byte after the record, which always ends on a byte boundary.
  std::size_t aligned() const { return (bit_ + 7) / 8; }

 private:
  std::string_view data_;
  std::size_t bit_;
};

// MATRIX: the byte after it, or npos.
std::size_t skipMatrix(std::string_view d, std::size_t at) {
  Bits b(d, at);
  unsigned has = 0, n = 0;
  for (int part = 0; part < 2; ++part) {  // scale, then rotate
    if (!b.ub(1, has)) return std::string_view::npos;
    if (has && (!b.ub(5, n) || !b.skip(2 * n))) return std::string_view::npos;
  }
  if (!b.ub(5, n) || !b.skip(2 * n)) return std::string_view::npos;
  return b.aligned() <= d.size() ? b.aligned() : std::string_view::npos;
}

// CXFORMWITHALPHA: the byte after it, or npos.
std::size_t skipColourTransform(std::string_view d, std::size_t at) {
  Bits b(d, at);
  unsigned add = 0, mult = 0, n = 0;
  if (!b.ub(1, add) || !b.ub(1, mult) || !b.ub(4, n)) return std::string_view::npos;
  if (!b.skip((add + mult) * 4 * n)) return std::string_view::npos;
  return b.aligned() <= d.size() ? b.aligned() : std::string_view::npos;
}

std::size_t skipString(std::string_view d, std::size_t at) {
  auto end = at < d.size() ? d.find('\0', at) : std::string_view::npos;
  return end == std::string_view::npos ? end : end + 1;
}

bool containsNoCase(std::string_view hay, std::string_view needle) {
  auto lowerEq = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  auto lowerHash = [](char c) {
    return std::hash<int>()(std::tolower(static_cast<unsigned char>(c)));
  };
  std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end(), lowerHash, lowerEq);
  return std::search(hay.begin(), hay.end(), searcher) != hay.end();
}

// A shape's fill styles: canvas draws a smoothed bitmap fill wrong (it blends the texels at
// the fill's edges with what lies outside it). The style arrays of shapes and morph shapes are
// read, and the new styles a shape's records bring in.
class ShapeReader {
 public:
  ShapeReader(std::string_view tag, unsigned code) : t_(tag), code_(code) {}

  // "" when the shape has no smoothed bitmap fill, "cut" when it cannot be read, else a reason.
  std::string run() {
    bool morph = code_ == kDefineMorphShape || code_ == kDefineMorphShape2;
    Bits b(t_, 2);  // the character id
    skipRect(b);
    if (morph || code_ == kDefineShape4) skipRect(b);
    if (code_ == kDefineMorphShape2) skipRect(b), skipRect(b);
    b.align();
    std::size_t at = b.byte() + (code_ == kDefineShape4 || code_ == kDefineMorphShape2 ? 1 : 0);
    if (morph) at += 4;  // offset to the end edges
    if (!b.ok() || at > t_.size()) return "cut";
    if (!styles(at, morph)) return verdict_;
    if (morph) return verdict_;  // a morph shape's records hold no new styles
    return records(at);
  }

 private:
  bool shape4() const { return code_ == kDefineShape4; }
  bool alpha() const { return code_ != kDefineShape && code_ != kDefineShape2; }

  // A RECT starts on a byte boundary.
  static void skipRect(Bits& b) {
    b.align();
    unsigned n = 0;
    if (!b.ub(5, n) || !b.skip(4 * n)) b.seek(std::size_t{1} << 40);
  }

  bool cut() {
    verdict_ = "cut";
    return false;
  }

  bool need(std::size_t at, std::size_t n) const { return at <= t_.size() && n <= t_.size() - at; }

  unsigned u8(std::size_t at) const { return static_cast<unsigned char>(t_[at]); }

  // A count of styles: one byte, or 0xFF and two more (shapes after the first kind).
  bool count(std::size_t& at, std::size_t& n) {
    if (!need(at, 1)) return cut();
    n = u8(at++);
    if (n == 0xFF && code_ != kDefineShape) {
      if (!need(at, 2)) return cut();
      n = u8(at) | u8(at + 1) << 8;
      at += 2;
    }
    return true;
  }

  bool matrix(std::size_t& at) {
    at = skipMatrix(t_, at);
    return at != std::string_view::npos || cut();
  }

  bool gradient(std::size_t& at, bool morph, bool focal) {
    if (!need(at, 1)) return cut();
    std::size_t n = morph ? u8(at) : (u8(at) & 0x0F);
    at += 1 + n * (morph ? 10 : alpha() ? 5 : 4) + (focal ? 2 : 0);
    return need(at, 0) || cut();
  }

  bool fill(std::size_t& at, bool morph) {
    if (!need(at, 1)) return cut();
    unsigned type = u8(at++);
    switch (type) {
      case 0x00: at += morph ? 8 : alpha() ? 4 : 3; return need(at, 0) || cut();
      case 0x10:
      case 0x12:
      case 0x13:
        if (!matrix(at) || (morph && !matrix(at))) return false;
        return gradient(at, morph, type == 0x13);
      case 0x40:
      case 0x41: verdict_ = "a smoothed bitmap fill"; return false;
      case 0x42:
      case 0x43: at += 2; return matrix(at) && (!morph || matrix(at));
      default: return cut();
    }
  }

  bool line(std::size_t& at, bool morph) {
    if (!morph && !shape4()) {
      at += 2 + (alpha() ? 4 : 3);
      return need(at, 0) || cut();
    }
    if (morph && code_ == kDefineMorphShape) {
      at += 4 + 8;
      return need(at, 0) || cut();
    }
    // The second kind of line style: width(s), flags, a miter limit, a fill or a colour.
    at += morph ? 4 : 2;
    if (!need(at, 2)) return cut();
    unsigned flags = u8(at), joins = (flags >> 4) & 0x03;
    bool hasFill = (flags & 0x08) != 0;
    at += 2 + (joins == 2 ? 2 : 0);
    if (hasFill) return fill(at, morph);
    at += morph ? 8 : 4;
    return need(at, 0) || cut();
  }

  bool styles(std::size_t& at, bool morph) {
    std::size_t n = 0;
    if (!count(at, n)) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!fill(at, morph)) return false;
    }
    if (!count(at, n)) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!line(at, morph)) return false;
    }
    return true;
  }

  // The shape records, for the styles a style change brings in.
  std::string records(std::size_t at) {
    Bits b(t_, at);
    unsigned fillBits = 0, lineBits = 0;
    if (!b.ub(4, fillBits) || !b.ub(4, lineBits)) return "cut";
    for (;;) {
      unsigned edge = 0;
      if (!b.ub(1, edge)) return "cut";
      if (edge) {
        unsigned straight = 0, n = 0, general = 0;
        if (!b.ub(1, straight) || !b.ub(4, n)) return "cut";
        n += 2;
        if (straight) {
          if (!b.ub(1, general)) return "cut";
          if (!b.skip(general ? 2 * n : 1 + n)) return "cut";
        } else if (!b.skip(4 * n)) {
          return "cut";
        }
        continue;
      }
      unsigned flags = 0;
      if (!b.ub(5, flags)) return "cut";
      if (flags == 0) return "";  // the end of the shape
      unsigned n = 0;
      if ((flags & 0x01) && (!b.ub(5, n) || !b.skip(2 * n))) return "cut";
      if (!b.skip(((flags & 0x02) ? fillBits : 0) + ((flags & 0x04) ? fillBits : 0) +
                  ((flags & 0x08) ? lineBits : 0))) {
        return "cut";
      }
      if ((flags & 0x10) && code_ != kDefineShape) {
        b.align();
        std::size_t pos = b.byte();
        if (!styles(pos, false)) return verdict_;
        b.seek(pos);
        if (!b.ub(4, fillBits) || !b.ub(4, lineBits)) return "cut";
      }
    }
  }

  std::string_view t_;
  unsigned code_;
  std::string verdict_;
};

class Walker {
 public:
  explicit Walker(std::string_view body) : body_(body) {}

  MovieScan run() {
    if (body_.empty()) return {MovieDrawing::Unknown, "no stage"};
    std::size_t rectBytes = (5 + 4 * (static_cast<unsigned char>(body_[0]) >> 3) + 7) / 8;
    std::size_t start = rectBytes + 4;  // the stage, frame rate and count
    if (start > body_.size()) return {MovieDrawing::Unknown, "cut short in its header"};
    if (!walk(start, body_.size(), 0)) return verdict_;
    for (std::string_view script : scripts_) {
      for (std::string_view name : kScriptNames) {
        if (containsNoCase(script, name)) {
          return {MovieDrawing::Effects, "its scripts use " + std::string(name)};
        }
      }
    }
    return {MovieDrawing::Plain, "nothing among the effects it looks for"};
  }

 private:
  // False once the verdict is known (an effect, or bytes that cannot be read).
  bool walk(std::size_t pos, std::size_t end, int depth) {
    while (pos + 2 <= end) {
      unsigned header = byte(pos) | byte(pos + 1) << 8;
      pos += 2;
      std::size_t length = header & 0x3F;
      if (length == 0x3F) {
        if (pos + 4 > end) return unknown("cut short in a tag header");
        length = byte(pos) | byte(pos + 1) << 8 | byte(pos + 2) << 16 |
                 static_cast<std::size_t>(byte(pos + 3)) << 24;
        pos += 4;
      }
      if (length > end - pos) return unknown("a tag runs past the end");
      std::string_view tag = body_.substr(pos, length);
      pos += length;
      switch (header >> 6) {
        case kEnd: return true;
        case kPlaceObject3:
        case kPlaceObject4:
          if (!placeObject3(tag)) return false;
          scripts_.push_back(tag);  // clip actions
          break;
        case kDefineButton2:
          if (!button2(tag)) return false;
          scripts_.push_back(tag);
          break;
        case kDefineSprite:
          if (depth >= 4) return unknown("sprites nested too deep");
          if (tag.size() >= 4 && !walk(pos - length + 4, pos, depth + 1)) return false;
          break;
        case kImportAssets:
        case kImportAssets2: return effects("it imports from another movie");
        case kDefineShape:
        case kDefineShape2:
        case kDefineShape3:
        case kDefineShape4:
        case kDefineMorphShape:
        case kDefineMorphShape2:
          if (std::string why = ShapeReader(tag, header >> 6).run(); why == "cut") {
            return unknown("a shape runs past its tag");
          } else if (!why.empty()) {
            return effects(why);
          }
          break;
        case kDefineVideoStream:
          // The smoothing flag, in the byte after id, frame count, width and height.
          if (tag.size() > 8 && (byte(tag, 8) & 0x01)) return effects("smoothed video");
          break;
        case kDoAction:
        case kDoInitAction:
        case kDoAbcPlain:
        case kDoAbc:
        case kPlaceObject2:
        case kDefineButton:
        case kSymbolClass: scripts_.push_back(tag); break;
        default: break;
      }
    }
    return true;
  }

  bool placeObject3(std::string_view t) {
    constexpr unsigned kHasFilters = 0x01, kHasBlend = 0x02, kHasCache = 0x04, kHasClass = 0x08,
                       kHasImage = 0x10;
    if (t.size() < 4) return unknown("a short PlaceObject3");
    unsigned f1 = byte(t, 0), f2 = byte(t, 1);
    if (f2 & kHasCache) return effects("cacheAsBitmap");
    if (!(f2 & (kHasFilters | kHasBlend))) return true;
    std::size_t at = 4;  // flags and depth
    if ((f2 & kHasClass) || ((f2 & kHasImage) && (f1 & 0x02))) at = skipString(t, at);
    if (at != std::string_view::npos && (f1 & 0x02)) at += 2;                 // character
    if (at != std::string_view::npos && (f1 & 0x04)) at = skipMatrix(t, at);  // matrix
    if (at != std::string_view::npos && (f1 & 0x08)) at = skipColourTransform(t, at);
    if (at != std::string_view::npos && (f1 & 0x10)) at += 2;                 // ratio
    if (at != std::string_view::npos && (f1 & 0x20)) at = skipString(t, at);  // name
    if (at != std::string_view::npos && (f1 & 0x40)) at += 2;                 // clip depth
    return effectOf(t, at, f2 & kHasFilters, f2 & kHasBlend);
  }

  bool button2(std::string_view t) {
    constexpr unsigned kHasFilters = 0x10, kHasBlend = 0x20;
    std::size_t at = 5;  // id, menu flag, action offset
    while (at < t.size()) {
      unsigned flags = byte(t, at);
      if (flags == 0) return true;  // the last record
      at += 5;                      // flags, character, depth
      if (at > t.size()) break;
      at = skipMatrix(t, at);
      if (at != std::string_view::npos) at = skipColourTransform(t, at);
      if (flags & (kHasFilters | kHasBlend)) {
        return effectOf(t, at, flags & kHasFilters, flags & kHasBlend);
      }
      if (at == std::string_view::npos) break;
    }
    return unknown("a button runs past its tag");
  }

  // The filter list and blend mode at t[at], where a PlaceObject3 or a button record keeps them.
  bool effectOf(std::string_view t, std::size_t at, bool filters, bool blend) {
    if (at == std::string_view::npos || at >= t.size()) return unknown("a placement cut short");
    if (filters) {
      unsigned count = byte(t, at);
      if (count > 0) return effects(at + 1 < t.size() ? filterName(byte(t, at + 1)) : "a filter");
      // An empty filter list is followed by the blend mode; the list's length is known then.
      ++at;
      if (blend && at >= t.size()) return unknown("a placement cut short");
    }
    if (blend && !canvasDraws(byte(t, at))) return effects(blendName(byte(t, at)));
    return true;
  }

  bool unknown(std::string why) {
    verdict_ = {MovieDrawing::Unknown, std::move(why)};
    return false;
  }
  bool effects(std::string why) {
    verdict_ = {MovieDrawing::Effects, std::move(why)};
    return false;
  }
  unsigned byte(std::size_t i) const { return static_cast<unsigned char>(body_[i]); }
  static unsigned byte(std::string_view t, std::size_t i) {
    return static_cast<unsigned char>(t[i]);
  }

  std::string_view body_;
  std::vector<std::string_view> scripts_;
  MovieScan verdict_;
};

}  // namespace

MovieScan scanMovie(std::string_view file, std::size_t most) {
  if (file.size() < 8 || file[1] != 'W' || file[2] != 'S') {
    return {MovieDrawing::Unknown, "not a Flash movie"};
  }
  std::size_t declared = static_cast<unsigned char>(file[4]) |
                         static_cast<unsigned char>(file[5]) << 8 |
                         static_cast<unsigned char>(file[6]) << 16 |
                         static_cast<std::size_t>(static_cast<unsigned char>(file[7])) << 24;
  std::string inflated;
  std::string_view body;
  if (file[0] == 'F') {
    if (file.size() - 8 > most) return {MovieDrawing::Unknown, "too big to read through"};
    if (file.size() < declared) return {MovieDrawing::Unknown, "cut short"};
    body = file.substr(8);
  } else if (file[0] == 'C') {
    switch (inflate(file.substr(8), most, inflated)) {
      case Inflated::Whole: break;
      case Inflated::TooBig: return {MovieDrawing::Unknown, "too big to read through"};
      case Inflated::Short: return {MovieDrawing::Unknown, "cut short"};
      case Inflated::Broken: return {MovieDrawing::Unknown, "its compressed data is broken"};
    }
    body = inflated;
  } else {
    return {MovieDrawing::Unknown, file[0] == 'Z' ? "compressed with LZMA" : "not a Flash movie"};
  }
  return Walker(body).run();
}

const char* movieDrawingName(MovieDrawing drawing) {
  switch (drawing) {
    case MovieDrawing::Plain: return "plain";
    case MovieDrawing::Effects: return "effects";
    case MovieDrawing::Unknown: break;
  }
  return "unknown";
}

}  // namespace zelmora::flash
