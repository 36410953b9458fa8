/*
 * Checks the scan that sorts movies into Plain, Effects or Unknown by walking their tags. Small
 * builders write single records bit by bit or byte by byte, movie() wraps them into a complete
 * file, and scanMovie() gives a verdict with a reason. The first test looks for effects in
 * placements, sprites, buttons, scripts, shapes, video and imports; the second feeds files that
 * cannot be read to their end; the third cuts and changes a valid file at each position. The
 * builders must keep the format's field order and widths, because one wrong width shifts
 * everything a reader sees after it.
 */
#include "flash/movie-scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "tests/flash/swf-writer.h"

namespace zelmora::flash {
namespace {

using namespace swf_writer;
using namespace std::string_literals;

// ---- What a movie's drawing needs: the renderer is chosen by it. ----

namespace {

// Packs bit fields most significant bit first, as the format's records are.
class BitWriter {
 public:
  // Takes the lowest bits of value, highest of them first, and moves a byte to out_ whenever eight
  // have gathered. Returning the writer lets a record be written as one chain. ub(1, 1).ub(17, 5)
  // leaves the six bits 110001 waiting in acc_.
  BitWriter& ub(unsigned value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      acc_ = static_cast<unsigned char>(acc_ << 1 | ((value >> i) & 1));
      if (++n_ == 8) {
        out_ += static_cast<char>(acc_);
        acc_ = 0;
        n_ = 0;
      }
    }
    return *this;
  }
  // Fills the last byte with zero bits, as the format does before byte-aligned data: 110001
  // becomes 11000100, or 0xC4. The padding goes into the writer itself, so bits added later start
  // on a new byte.
  std::string bytes() {
    if (n_) ub(0, 8 - n_);
    return out_;
  }

 private:
  std::string out_;
  unsigned char acc_ = 0;
  unsigned n_ = 0;
};

// A matrix that scales, rotates and moves, so a reader must get every field's width right.
std::string fullMatrix() {
  // Each group opens with the width of its own values: 17 bits for scale, 3 for rotation, 12 for
  // the move. That makes 1+5+34+1+5+6+5+24 = 81 bits, padded to 11 bytes. A reader that gets one
  // width wrong starts the next field in the wrong place.
  return BitWriter()
      .ub(1, 1)
      .ub(17, 5)
      .ub(0x10000, 17)
      .ub(0x10000, 17)
      .ub(1, 1)
      .ub(3, 5)
      .ub(1, 3)
      .ub(2, 3)
      .ub(12, 5)
      .ub(400, 12)
      .ub(300, 12)
      .bytes();
}

// A colour transform with both terms at 9 bits.
std::string fullColourTransform() {
  BitWriter b;
  // Two flags for the add and multiply terms, then the width 9; the eight values are red, green,
  // blue and alpha for each term. The 78 bits take 10 bytes.
  b.ub(1, 1).ub(1, 1).ub(9, 4);
  for (int i = 0; i < 8; ++i) b.ub(0x80, 9);
  return b.bytes();
}

// Low byte first, as the format stores its byte-aligned numbers: 320 is 0x140 and becomes 0x40
// 0x01.
std::string u16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// PlaceObject3 of character 1 at depth 1: flags, then what they say, then filters and blend.
std::string place3(unsigned flags1, unsigned flags2, const std::string& fields,
                   const std::string& effects) {
  // Only the flags and the depth are written here; the character id comes in with fields. In
  // flags1, 0x02 announces the character and 0x04 the matrix. In flags2, 0x01 announces filters,
  // 0x02 a blend mode, 0x04 cacheAsBitmap and 0x08 a class name. Flags must agree with the bytes
  // passed, since nothing here compares them.
  return longTag(70, std::string{static_cast<char>(flags1), static_cast<char>(flags2)} + u16(1) +
                         fields + effects);
}

std::string blend(unsigned mode) { return place3(0x06, 0x02, u16(1) + fullMatrix(), {char(mode)}); }

std::string filters(unsigned id) {
  // One filter: the id and the blur filter's 13 bytes (what follows is not read).
  return place3(0x06, 0x01, u16(1) + fullMatrix(),
                std::string{1, static_cast<char>(id)} + std::string(13, '\x10'));
}

std::string sprite(const std::string& tags) {
  // Character id 5 and a frame count of 1, then a tag list with its own ShowFrame and End. Because
  // the End is inside, sprites can be nested by passing one sprite's result to the next.
  return longTag(39, u16(5) + u16(1) + tags + shortTag(1, "") + shortTag(0, ""));
}

// DefineButton2 with one record; flags add its filter list (0x10) and blend mode (0x20).
std::string button(unsigned flags, const std::string& effects) {
  // 0x0F shows the record in all four button states. The matrix and colour transform come before
  // the effects, so both must be read through to reach them.
  std::string record = std::string{static_cast<char>(0x0F | flags)} + u16(1) + u16(1) +
                       fullMatrix() + fullColourTransform() + effects;
  // The zero byte after the record ends the record list; the action offset of 0 says that no
  // actions follow.
  return longTag(34, u16(7) + std::string(1, '\0') + u16(0) + record + std::string(1, '\0'));
}

std::string doAction(const std::string& names) {
  // ActionConstantPool with the names, then the end of the actions.
  return longTag(12, std::string("\x88", 1) + u16(2 + names.size()) + u16(1) + names + '\0' +
                         std::string(1, '\0'));
}

// A plain movie's tags around the tags under test.
std::string movie(const std::string& tags, char signature = 'F') {
  // FileAttributes comes first, and the tags under test stand before the ShowFrame and End that
  // close the movie.
  std::string body =
      kStage + shortTag(69, attributes(0)) + shortTag(9, std::string("\x20\x60\xc0", 3)) +
      shortTag(26, "\x06\x01\x00\x01\x00\x00") + tags + shortTag(1, "") + shortTag(0, "");
  // Only the body is compressed; the file header stays readable in both forms.
  return swfHeader(signature, signature == 'C' ? deflate(body) : body);
}

// A DefineShape3 (or another kind by code) of a 100x100 twips rectangle with these fill
// styles and one line style; records may bring in new styles (a StateNewStyles change).
std::string shape(unsigned code, const std::string& fills, const std::string& newStyles = {}) {
  // The bounds: a width of 8, then left, right, top and bottom in 8 bits each. That is 37 bits,
  // padded to 5 bytes.
  std::string stage = BitWriter().ub(8, 5).ub(0, 8).ub(100, 8).ub(0, 8).ub(100, 8).bytes();
  std::string body = u16(3) + stage;
  // The fourth kind of shape has a second rectangle for its edges and a byte of flags before the
  // styles.
  if (code == 83) body += stage + std::string(1, '\0');
  // Line colours carry alpha from the third kind of shape on.
  std::string line = code == 83   ? u16(20) + std::string("\x00\x00\xff\x00\x00\xff", 6)
                     : code == 32 ? u16(20) + std::string("\xff\x00\x00\xff", 4)
                                  : u16(20) + std::string("\xff\x00\x00", 3);
  // fills brings its own count byte, while the single line style gets its count here.
  body += fills + std::string(1, '\1') + line;
  BitWriter records;
  records.ub(2, 4).ub(1, 4);                                         // fill and line index bits
  records.ub(0, 1).ub(0x03, 5).ub(1, 5).ub(0, 1).ub(0, 1).ub(1, 2);  // move, fill 0
  // The size field holds two less than the width, so 5 means the 7 bits used for the distance. The
  // two zeros before it mark a horizontal line.
  records.ub(1, 1).ub(1, 1).ub(5, 4).ub(0, 1).ub(0, 1).ub(100, 7);   // a straight edge
  if (!newStyles.empty()) {
    // 0x10 alone announces new styles. They are byte-aligned, so the bits so far are padded first.
    // After the styles the index widths are given again, followed by the six zero bits that end
    // the shape.
    records.ub(0, 1).ub(0x10, 5);
    body += records.bytes() + newStyles + BitWriter().ub(2, 4).ub(1, 4).ub(0, 1).ub(0, 5).bytes();
  } else {
    records.ub(0, 1).ub(0, 5);
    body += records.bytes();
  }
  return longTag(code, body);
}

// The type, then red, green, blue and alpha. The length is given because the first byte is zero;
// shapes of the first two kinds have no alpha and take only the first four bytes.
std::string solidFill() { return std::string("\x00\x10\x20\x30\xff", 5); }
std::string bitmapFill(unsigned type) {
  // The type, bitmap id 9 and a matrix. Types 0x40 and 0x41 are smoothed, 0x42 and 0x43 are not;
  // the even ones repeat and the odd ones are clipped.
  return std::string(1, static_cast<char>(type)) + u16(9) + fullMatrix();
}
std::string gradientFill() {
  // A focal radial gradient of two colours.
  return std::string("\x13", 1) + fullMatrix() + "\x02"s + "\x00\x10\x20\x30\xff"s +
         "\xff\x30\x20\x10\xff"s + u16(0x80);
}
std::string fills(std::initializer_list<std::string> styles) {
  // An empty list still gives one byte, a count of zero.
  std::string out(1, static_cast<char>(styles.size()));
  for (const auto& s : styles) out += s;
  return out;
}

}  // namespace

TEST(MovieScan, EffectsCanvasDrawsWrongAreFoundWhereverTheyAre) {
  struct Case {
    const char* name;
    std::string swf;
    MovieDrawing drawing;
    const char* reason;  // a part of it
  };
  // The values that flags1 0x7E announces, in file order: character, matrix, colour transform,
  // ratio, name and clip depth. The blend mode lies behind all of them.
  const std::string named =
      u16(1) + fullMatrix() + fullColourTransform() + u16(3) + "lesson" + '\0' + u16(9);
  // Rows come in pairs where they can: the same record with and without the value that matters,
  // such as bitmap fill 0x41 against 0x43. Script names match in any case, as BLENDMODE shows,
  // while ordinary names like gotoAndPlay leave the movie plain.
  const Case cases[] = {
      {"plain", movie(""), MovieDrawing::Plain, "nothing"},
      {"plain, zlib", movie("", 'C'), MovieDrawing::Plain, "nothing"},
      {"a blur filter", movie(filters(1)), MovieDrawing::Effects, "blur filter"},
      {"a glow filter, zlib", movie(filters(2), 'C'), MovieDrawing::Effects, "glow filter"},
      {"a colour matrix", movie(filters(6)), MovieDrawing::Effects, "colour matrix"},
      {"subtract", movie(blend(9)), MovieDrawing::Effects, "subtract"},
      {"invert", movie(blend(10)), MovieDrawing::Effects, "invert"},
      {"alpha", movie(blend(11)), MovieDrawing::Effects, "alpha"},
      {"erase", movie(blend(12)), MovieDrawing::Effects, "erase"},
      {"an unknown blend mode", movie(blend(40)), MovieDrawing::Effects, "blend mode"},
      // Those canvas draws by their formula.
      {"normal", movie(blend(1)), MovieDrawing::Plain, "nothing"},
      {"layer", movie(blend(2)), MovieDrawing::Plain, "nothing"},
      {"multiply, difference, hardlight", movie(blend(3) + blend(7) + blend(14)),
       MovieDrawing::Plain, "nothing"},
      {"erase after every field of a placement",
       movie(place3(0x7E, 0x02, named, std::string(1, '\x0c'))), MovieDrawing::Effects, "erase"},
      {"a class name before the fields",
       movie(place3(0x06, 0x0A, "Lesson\0"s + u16(1) + fullMatrix(), std::string(1, '\x0a'))),
       MovieDrawing::Effects, "invert"},
      {"an empty filter list, then erase",
       movie(place3(0x06, 0x03, u16(1) + fullMatrix(), std::string("\x00\x0c", 2))),
       MovieDrawing::Effects, "erase"},
      {"an empty filter list, normal",
       movie(place3(0x06, 0x03, u16(1) + fullMatrix(), std::string("\x00\x01", 2))),
       MovieDrawing::Plain, "nothing"},
      {"cacheAsBitmap", movie(place3(0x06, 0x04, u16(1) + fullMatrix(), std::string(1, '\1'))),
       MovieDrawing::Effects, "cacheAsBitmap"},
      {"a placement without effects", movie(place3(0x06, 0x00, u16(1) + fullMatrix(), "")),
       MovieDrawing::Plain, "nothing"},
      {"a blur inside a sprite", movie(sprite(filters(1))), MovieDrawing::Effects, "blur"},
      {"erase two sprites deep", movie(sprite(sprite(blend(12)))), MovieDrawing::Effects, "erase"},
      {"a plain sprite", movie(sprite(blend(3))), MovieDrawing::Plain, "nothing"},
      {"a button with a filter", movie(button(0x10, std::string{1, 2} + std::string(15, '\0'))),
       MovieDrawing::Effects, "glow"},
      {"a button in erase mode", movie(button(0x20, std::string(1, '\x0c'))), MovieDrawing::Effects,
       "erase"},
      {"a plain button", movie(button(0, "")), MovieDrawing::Plain, "nothing"},
      {"script sets filters", movie(doAction("filters")), MovieDrawing::Effects, "filters"},
      {"script sets blendMode in capitals", movie(doAction("BLENDMODE"), 'C'),
       MovieDrawing::Effects, "blendMode"},
      {"script draws into a BitmapData",
       movie(longTag(82, std::string(4, '\0') + "flash.display\0BitmapData"s)),
       MovieDrawing::Effects, "BitmapData"},
      {"script loads another movie", movie(doAction("loadMovie")), MovieDrawing::Effects,
       "loadMovie"},
      {"script sets filters in a sprite's init",
       movie(longTag(59, u16(5) + "\x96\x09\x00\x00"
                                  "filters\0"s)),
       MovieDrawing::Effects, "filters"},
      {"a script of other names", movie(doAction("gotoAndPlay")), MovieDrawing::Plain, "nothing"},
      {"a shape of solid and gradient fills",
       movie(shape(32, fills({solidFill(), gradientFill()}))), MovieDrawing::Plain, "nothing"},
      {"a bitmap fill without smoothing",
       movie(shape(32, fills({gradientFill(), bitmapFill(0x43)}))), MovieDrawing::Plain, "nothing"},
      {"a smoothed bitmap fill after a gradient",
       movie(shape(32, fills({gradientFill(), bitmapFill(0x41)}))), MovieDrawing::Effects,
       "smoothed bitmap"},
      {"a smoothed repeating bitmap, first kind of shape",
       movie(shape(2, fills({bitmapFill(0x40)}))), MovieDrawing::Effects, "smoothed bitmap"},
      {"a smoothed bitmap among a shape's new styles",
       movie(shape(22, fills({solidFill().substr(0, 4)}), fills({bitmapFill(0x41)}) + "\x00"s)),
       MovieDrawing::Effects, "smoothed bitmap"},
      {"plain new styles", movie(shape(22, fills({}), fills({bitmapFill(0x42)}) + "\x00"s)),
       MovieDrawing::Plain, "nothing"},
      {"a smoothed bitmap in a sprite's shape", movie(sprite(shape(83, fills({bitmapFill(0x41)})))),
       MovieDrawing::Effects, "smoothed bitmap"},
      {"smoothed video", movie(longTag(60, u16(4) + u16(10) + u16(320) + u16(240) + "\x01\x02"s)),
       MovieDrawing::Effects, "video"},
      {"video as it comes",
       movie(longTag(60, u16(4) + u16(10) + u16(320) + u16(240) + "\x00\x02"s)),
       MovieDrawing::Plain, "nothing"},
      {"imports", movie(longTag(71, "lib.swf\0"s + u16(1) + u16(0))), MovieDrawing::Effects,
       "imports"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovieScan scan = scanMovie(c.swf);
    // Names are compared instead of enum values so that a failure prints words.
    EXPECT_STREQ(movieDrawingName(scan.drawing), movieDrawingName(c.drawing));
    EXPECT_NE(scan.reason.find(c.reason), std::string::npos) << scan.reason;
  }
}

TEST(MovieScan, AMovieThatCannotBeReadThroughIsUnknown) {
  struct Case {
    const char* name;
    std::string swf;
    std::size_t most;
  };
  // Holds a blur filter in spite of its name. With three bytes cut from the end it must be
  // Unknown, not Effects, although the filter itself is still there.
  std::string plain = movie(filters(1));
  std::string zeros(5 << 20, '\0');
  // Four kilobytes that inflate to 5 MB, read with a 1 MB cap; then past the default cap.
  std::string bomb = swfHeader('C', deflate(kStage + zeros));
  // Sized from the constant, so it stays 4096 bytes and the stage over the default cap if that cap
  // changes.
  std::string big = swfHeader('C', deflate(kStage + std::string(kMostScanned + 4096, '\0')));
  const Case cases[] = {
      {"LZMA", swfHeader('Z', kStage + shortTag(69, attributes(0))), kMostScanned},
      {"cut short", plain.substr(0, plain.size() - 3), kMostScanned},
      {"a tag past the end",
       swfHeader('F', kStage + longTag(70, "").substr(0, 2) + "\xff\xff\xff\x0f"s), kMostScanned},
      {"zlib cut short", swfHeader('C', deflate(kStage + std::string(4000, 'x')).substr(0, 40)),
       kMostScanned},
      {"zlib garbage", swfHeader('C', std::string(200, '\x55')), kMostScanned},
      {"a zlib bomb under a small cap", bomb, std::size_t{1} << 20},
      {"a zlib bomb over the cap", big, kMostScanned},
      {"too big, plain", swfHeader('F', kStage + zeros), std::size_t{1} << 20},
      {"sprites nested too deep", movie(sprite(sprite(sprite(sprite(sprite(sprite(""))))))),
       kMostScanned},
      {"a placement cut short", movie(place3(0x06, 0x02, u16(1), "")), kMostScanned},
      {"a shape cut short", movie(longTag(32, shape(32, fills({gradientFill()})).substr(6, 20))),
       kMostScanned},
      {"a shape of an unknown fill", movie(shape(32, fills({"\x77"s}))), kMostScanned},
      {"header only", swfHeader('F', ""), kMostScanned},
      {"not a SWF", "GIF89a\x01\x00\x01\x00\x01\x01\x01\x01"s, kMostScanned},
      {"empty", std::string(), kMostScanned},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovieScan scan = scanMovie(c.swf, c.most);
    EXPECT_STREQ(movieDrawingName(scan.drawing), movieDrawingName(MovieDrawing::Unknown))
        << scan.reason;
    EXPECT_FALSE(scan.reason.empty());
  }
  // The same bomb under a cap it fits: read through, and plain.
  EXPECT_EQ(scanMovie(bomb, 6 << 20).drawing, MovieDrawing::Plain);
}

TEST(MovieScan, HostileBytesNeverReadOutOfBounds) {
  // Every cut and every changed byte of a movie with each kind of record: the scan ends with
  // some verdict (the sanitizer build watches every read), and a cut movie is never plain.
  std::string swf = movie(filters(1) + blend(3) + sprite(blend(12)) + button(0x20, "\x01") +
                          shape(22, fills({gradientFill()}), fills({bitmapFill(0x42)}) + "\x00"s) +
                          doAction("gotoAndPlay"));
  for (char signature : {'F', 'C'}) {
    // Drops the 8-byte header of the plain file and compresses the same tags, so both forms carry
    // equal content.
    std::string file = signature == 'F' ? swf : swfHeader('C', deflate(swf.substr(8)));
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
      SCOPED_TRACE(std::string(1, signature) + " cut at " + std::to_string(cut));
      // Effects and Unknown are both accepted, because a cut may fall before or after the first
      // effect; Plain would claim that the lost part was read.
      EXPECT_NE(scanMovie(file.substr(0, cut)).drawing, MovieDrawing::Plain);
    }
  }
  // Starts behind the file header, so the signature stays valid and each change reaches the stage
  // or the tags.
  for (std::size_t i = 8; i < swf.size(); ++i) {
    // 0x3F sets all six low bits, which in a tag header announce a long length; 0xFF makes counts
    // and widths as large as they can be.
    for (unsigned char v : {0x00, 0x3F, 0x7F, 0xFF}) {
      std::string changed = swf;
      changed[i] = static_cast<char>(v);
      // The verdict is ignored on purpose: a changed byte may leave a valid movie, and what counts
      // is that the scan returns.
      scanMovie(changed);
    }
  }
}

}  // namespace
}  // namespace zelmora::flash
