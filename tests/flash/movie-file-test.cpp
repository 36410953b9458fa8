/*
 * Checks the two questions asked of a movie file's first bytes: whether they carry a SWF
 * signature, and whether a FileAttributes tag at the very start sets UseNetwork.
 */
#include "flash/movie-file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/flash/swf-writer.h"

namespace zelmora::flash {
namespace {

using namespace swf_writer;

TEST(MovieFile, OnlyTheThreeSignaturesMakeAMovie) {
  struct Case {
    std::string head;
    bool movie;
  };
  // Three bytes are enough, the version byte is not needed, and case counts. The row that starts
  // with a NUL passes its length, since the string would otherwise end before its first character.
  const Case cases[] = {
      {"FWS\x0a", true},
      {"CWS\x0a", true},
      {"ZWS\x0d", true},
      {"FWS", true},
      {"FW", false},
      {"", false},
      {"fws\x0a", false},
      {"GWS\x0a", false},
      {"工资单 ok=1", false},
      {"<html>", false},
      {std::string("\0WS", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(hasSwfSignature(c.head), c.movie);
  }
}

TEST(MovieFile, UseNetworkComesOnlyFromAFirstFileAttributesTag) {
  // A harmless tag put before or after FileAttributes, to show that the same flag counts only when
  // its tag comes first.
  const std::string background = shortTag(9, std::string("\x20\x60\xc0", 3));
  struct Case {
    const char* name;
    std::string swf;
    bool network;
  };
  // In the flags, 0x01 is UseNetwork, 0x08 ActionScript 3 and 0x10 metadata, so 0x09 asks for the
  // network and 0x18 does not. The cut row keeps the 8-byte file header, 13 bytes of stage and the
  // 2-byte tag header, which leaves no flags to read. Whatever cannot be read counts as no
  // network.
  const Case cases[] = {
      {"plain, UseNetwork", swfHeader('F', kStage + shortTag(69, attributes(0x01)) + background),
       true},
      {"plain, no flags", swfHeader('F', kStage + shortTag(69, attributes(0x00)) + background),
       false},
      {"plain, ActionScript 3 and UseNetwork",
       swfHeader('F', kStage + shortTag(69, attributes(0x09))), true},
      {"plain, metadata but no UseNetwork", swfHeader('F', kStage + shortTag(69, attributes(0x18))),
       false},
      {"long tag header", swfHeader('F', kStage + longTag(69, attributes(0x01))), true},
      {"no FileAttributes", swfHeader('F', kStage + background), false},
      {"FileAttributes not first",
       swfHeader('F', kStage + background + shortTag(69, attributes(0x01))), false},
      {"zlib, UseNetwork",
       swfHeader('C', deflate(kStage + shortTag(69, attributes(0x01)) + background)), true},
      {"zlib, no flags", swfHeader('C', deflate(kStage + shortTag(69, attributes(0x00)))), false},
      {"zlib, broken stream", swfHeader('C', std::string(40, '\x55')), false},
      // Bytes that would read as UseNetwork if taken for a plain movie.
      {"LZMA is not read", swfHeader('Z', kStage + shortTag(69, attributes(0x01))), false},
      {"cut inside the tag",
       swfHeader('F', kStage + shortTag(69, attributes(0x01))).substr(0, 8 + 13 + 2), false},
      {"header only", swfHeader('F', ""), false},
      {"not a SWF", std::string("GIF89a\x01\x00\x01\x00\x01\x01\x01\x01\x01\x01\x01\x01\x01", 19),
       false},
      {"empty", std::string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(swfUsesNetwork(c.swf), c.network);
  }
}

}  // namespace
}  // namespace zelmora::flash
