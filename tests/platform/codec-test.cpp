/*
 * Pins down how IconvCodec converts between UTF-8, Chinese legacy bytes and UTF-16. Decoding reads
 * valid UTF-8 as it is and otherwise falls back to GB18030, with byte 0x80 as the euro sign; bad
 * bytes become U+FFFD one by one. Fixed tables give exact bytes, a second decoder built directly
 * on iconv serves as the reference for decodeGbk, and round trips tie encode to decode. The
 * helpers hex and utf8 do their work without the codec, so its errors cannot hide in them.
 */
#include "platform/posix/iconv-codec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace zelmora::posix {
namespace {

using namespace std::string_literals;

std::string hex(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: as a signed char, 0xB0 would be negative and c >> 4 would index
  // before the table. Here it gives "B0 ".
  for (unsigned char c : s) {
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
    out += ' ';
  }
  return out;
}

// Builds UTF-8 by hand from a code point. U+767E falls in the three-byte range: 0xE0|7, 0x80|0x19,
// 0x80|0x3E, which is E7 99 BE. Surrogates are not rejected, so the caller must leave them out.
std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

const std::string kFffd = "\xEF\xBF\xBD";

// Both sides are std::string rather than char pointers so that rows with a zero byte keep their
// full length; those rows need the s suffix.
struct Case {
  const char* name;
  std::string in;
  std::string out;
};

// Expected bytes were taken from iconv(1) and the Unicode tables, not from this codec.
TEST(IconvCodecDecode, Table) {
  // After a bad byte, reading resumes at the very next one. In 81 30 81 the form is cut off, so 81
  // is replaced, 30 is read again as "0", and the last 81 is replaced. For the same reason a line
  // break after a stray lead byte survives.
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ascii with CR LF", "http://127.0.0.1/a.html\r\n", "http://127.0.0.1/a.html\r\n"},
      {"UTF-8 Chinese", "\xE7\x99\xBE\xE5\xBA\xA6", "百度"},
      {"UTF-8 byte-order mark stays", "\xEF\xBB\xBF\\动画.swf", "\xEF\xBB\xBF\\动画.swf"},
      {"UTF-8 with zero byte", "ab\0cd"s, "ab\0cd"s},
      {"GBK 百度", "\xB0\xD9\xB6\xC8", "百度"},
      {"GBK path", "\\\xB6\xAF\xBB\xAD.swf\r\n", "\\动画.swf\r\n"},
      {"GBK with zero byte", "\xB0\xD9\0\xB6\xC8"s, "百\0度"s},
      {"CP936 0x80 is the euro sign", "\x80", "€"},
      {"euro between GBK", "\xB0\xD9\x80\xB6\xC8", "百€度"},
      {"GB18030 two-byte € form", "\xA2\xE3", "€"},
      {"GB18030 four-byte U+0080", "\x81\x30\x81\x30", "\xC2\x80"},
      {"GB18030 four-byte emoji", "\x94\x39\xFC\x36", "😀"},
      {"GB18030 four-byte Extension B", "\x95\x32\x82\x36\x98\x35\xEE\x37", "𠀀𪚥"},
      {"GB18030 two-byte beyond CP936", "\xFE\x81", "\xE4\x9C\xA9"},
      {"bytes that are no character", "\xFF\x81\xFF", kFffd + kFffd + kFffd},
      {"0xFF then a GB18030 pair", "\xFF\xFE\x81", kFffd + "\xE4\x9C\xA9"},
      {"lead byte cut off at the end", "\xB0\xD9\xB6", "百" + kFffd},
      {"four-byte form cut off", "\x81\x30\x81", kFffd + "0" + kFffd},
      {"lead byte before a line break", "\xB0\n\xB6\xC8", kFffd + "\n度"},
      {"overlong UTF-8 reads as GBK", "\xC0\xAF", "\xE8\x9C\xA1"},
      {"UTF-8 surrogate reads as GBK", "\xED\xA0\x80", "\xE9\xA0\x8E€"},
      {"byte-order mark before GBK reads as GBK", "\xEF\xBB\xBF\xB0\xD9",
       "\xE9\x94\x98\xE5\xA0\xAA" + kFffd},
  };
  // One codec serves the whole table, so conversion state left behind by a cut-off row would show
  // up in the next.
  IconvCodec codec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(codec.decode(c.in)), hex(c.out));
  }
}

TEST(IconvCodecDecode, AnyBytesGiveValidUtf8AndEveryBadByteOneReplacement) {
  IconvCodec codec;
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 random(42);
  std::string bytes(1 << 20, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
  std::string text = codec.decode(bytes);
  // Valid UTF-8 comes back as it is, and then encoding finds nothing to replace.
  EXPECT_EQ(codec.decode(text), text);
  // Guards against a result that ends early: an empty text would pass the check above.
  EXPECT_GT(text.size(), bytes.size() / 2);

  std::string allBad(1000, '\xFF');
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += kFffd;
  EXPECT_EQ(codec.decode(allBad), expected);
}

// The reading of a whole text by glibc's GB18030 decoder alone, each byte it refuses read as
// CP936 reads it (0x80 is €) or as U+FFFD: what decodeGbk must give, however it gets there.
std::string gb18030ByIconv(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "GB18030");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out;
  std::size_t at = 0;
  // Each turn converts as far as iconv gets, keeps that output, handles one refused byte and
  // starts again behind it.
  while (at < bytes.size()) {
    char* in = const_cast<char*>(bytes.data()) + at;
    std::size_t inLeft = bytes.size() - at;
    // Four bytes per input byte are more than enough, since a two-byte code gives at most three
    // bytes and a four-byte form at most four. So a failure here means bad or cut-off input, not
    // lack of room.
    std::string chunk(inLeft * 4 + 4, '\0');
    char* target = chunk.data();
    std::size_t targetLeft = chunk.size();
    // Returns the descriptor to its initial state, so nothing from the failed call reaches the
    // next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t r = iconv(cd, &in, &inLeft, &target, &targetLeft);
    out.append(chunk.data(), chunk.size() - targetLeft);
    // iconv leaves inLeft counting from the refused byte, so this is that byte's index.
    at = bytes.size() - inLeft;
    if (r != static_cast<std::size_t>(-1)) break;
    out += static_cast<unsigned char>(bytes[at]) == 0x80 ? "€" : kFffd;
    ++at;
  }
  iconv_close(cd);
  return out;
}

// The decoder reads the common two-byte codes from a table of its own: every pair of bytes,
// and each followed by the bytes that could end a four-byte form or be read anew, must come
// out as glibc reads them in a whole text.
TEST(IconvCodecDecode, AgreesWithGlibcOnEveryPairAndFollower) {
  IconvCodec codec;
  // The followers complete some forms and cut off others. Lead 81 with second byte 30 and follower
  // 81 30 makes the four-byte form of U+0080; with the empty follower the same pair is cut off.
  for (const char* follower : {"", "A", "\x30", "\x81\x30", "\xB0\xD9", "\x80", "\xFF"}) {
    std::string bytes;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      for (int second = 0; second <= 0xFF; ++second) {
        bytes.clear();
        bytes += static_cast<char>(lead);
        bytes += static_cast<char>(second);
        bytes += follower;
        // Calls decodeGbk directly, because decode would take pairs such as C2 A1 as UTF-8 first.
        const std::string got = codec.decodeGbk(bytes);
        const std::string want = gb18030ByIconv(bytes);
        if (got != want) {
          ADD_FAILURE() << "bytes " << hex(bytes) << ": got " << hex(got) << ", glibc "
                        << hex(want);
          // Stops at the first difference; one wrong rule could otherwise report thousands of
          // pairs.
          return;
        }
      }
    }
  }
}

TEST(IconvCodecDecode, AgreesWithGlibcOnRandomTexts) {
  IconvCodec codec;
  std::mt19937 random(7);
  // Mostly GBK text with some four-byte forms and stray bytes, then anything at all.
  const std::vector<std::string> pieces = {
      "a",    "\r\n", "\xB0\xD9", "\xB6\xC8", "\x81\x30\x81\x30", "\x94\x39\xFC\x36",  "\x80",
      "\xFF", "\x81", "\x30",     "\xFE\x81", "\xA1\x7F",         std::string(1, '\0')};
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    const int n = static_cast<int>(random() % 400);
    for (int i = 0; i < n; ++i) {
      if (round % 2) {
        bytes += static_cast<char>(random() & 0xFF);
      } else {
        bytes += pieces[random() % pieces.size()];
      }
    }
    // The message carries the round: even rounds are built from the pieces, odd ones from
    // arbitrary bytes.
    ASSERT_EQ(hex(codec.decodeGbk(bytes)), hex(gb18030ByIconv(bytes))) << "round " << round;
  }
}

TEST(IconvCodecEncode, Table) {
  // Beyond U+FFFF the four-byte form is plain arithmetic. The tag character is U+E0041: 0xE0041 -
  // 0x10000 + 189000 is 1041033, which splits into 82, 6, 27 and 3 over the bases 81 30 81 30 and
  // gives D3 36 9C 33. U+FFFD has a four-byte form as well, so two bad bytes come out as eight.
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"ascii", "A:\\b c\r\n", "A:\\b c\r\n"},
      {"百度", "百度", "\xB0\xD9\xB6\xC8"},
      {"euro is CP936 0x80", "€", "\x80"},
      {"U+0080 has only a four-byte form", "\xC2\x80", "\x81\x30\x81\x30"},
      {"é is in CP936", "é", "\xA8\xA6"},
      {"emoji", "😀", "\x94\x39\xFC\x36"},
      {"Extension B", "𠀀𪚥", "\x95\x32\x82\x36\x98\x35\xEE\x37"},
      {"a tag character is not dropped", "a\xF3\xA0\x81\x81z", "a\xD3\x36\x9C\x33z"},
      {"invalid UTF-8 becomes U+FFFD", "a\xFFz", "a\x84\x31\xA4\x37z"},
      {"cut-off UTF-8 becomes U+FFFD per byte", "\xE7\x99", "\x84\x31\xA4\x37\x84\x31\xA4\x37"},
      {"zero byte passes", "a\0b"s, "a\0b"s},
  };
  IconvCodec codec;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(codec.encode(c.in)), hex(c.out));
  }
}

TEST(IconvCodecEncode, RoundTrips) {
  // A round trip holds here because the encoded bytes of each non-ASCII text do not form valid
  // UTF-8 as a whole; decode would otherwise take the wrong reading.
  const std::vector<std::string> texts = {
      "ascii only",
      "百度一下，你就知道",
      "\\文件夹\\动画.swf\r\n",
      "价格 €5 and 😀 and 𠀀𪚥",
      "Latin: café Ångström ß œ ñ",
      "\xC2\x80 \xC2\x9F \xEF\xBF\xBD",
      "tags a\xF3\xA0\x81\x81\xF3\xA0\x80\x81 end",
      "ㄅㄆㄇ ｱｲｳ Ω ё ① ㊣ 〾",
  };
  IconvCodec codec;
  for (const auto& t : texts) {
    SCOPED_TRACE(t);
    EXPECT_EQ(codec.decode(codec.encode(t)), t);
  }
}

// Code points glibc's GB18030 (the 2022 mapping) has no bytes for: private-use points whose
// former two-byte codes now name standard characters.
bool unwritable(char32_t c) {
  static const std::vector<char32_t> kPoints = {0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792,
                                                0xE793, 0xE794, 0xE795, 0xE796, 0xE816, 0xE817,
                                                0xE818, 0xE81E, 0xE826, 0xE82B, 0xE82C, 0xE831,
                                                0xE832, 0xE83B, 0xE843, 0xE854, 0xE855, 0xE864};
  for (char32_t p : kPoints) {
    if (p == c) return true;
  }
  return false;
}

TEST(IconvCodecEncode, EveryScalarValueRoundTrips) {
  // The characters go through as one text, not one at a time. Alone, some would encode to bytes
  // that are valid UTF-8 and read back as something else.
  std::string all;
  for (char32_t c = 1; c < 0x110000; ++c) {
    // Surrogates have no valid UTF-8, and the unwritable points come back as U+FFFD, so neither
    // can round-trip.
    if ((c >= 0xD800 && c < 0xE000) || unwritable(c)) continue;
    all += utf8(c);
  }
  IconvCodec codec;
  std::string back = codec.decode(codec.encode(all));
  ASSERT_EQ(back.size(), all.size());
  // Compared as a truth value so that a failure does not print megabytes of text.
  EXPECT_TRUE(back == all);
}

TEST(IconvCodecEncode, UnwritablePrivateUsePointsBecomeReplacement) {
  IconvCodec codec;
  EXPECT_EQ(hex(codec.encode(utf8(0xE78D))), hex("\x84\x31\xA4\x37"));
  EXPECT_EQ(codec.decode(codec.encode("a" + utf8(0xE864) + "b")), "a" + kFffd + "b");
}

// The reading rule puts valid UTF-8 first, so a CP936 text whose bytes happen to form UTF-8
// reads as UTF-8: 隆 is C2 A1 in CP936, which is ¡ in UTF-8. One more character outside
// that pattern makes it read back right.
TEST(IconvCodecEncode, Cp936BytesThatAreValidUtf8ReadAsUtf8) {
  IconvCodec codec;
  EXPECT_EQ(hex(codec.encode("隆")), hex("\xC2\xA1"));
  EXPECT_EQ(codec.decode(codec.encode("隆")), "¡");
  // 重 adds D6 D8. D6 would start a two-byte UTF-8 sequence, but D8 cannot continue it, so the
  // whole text falls back to the Chinese reading.
  EXPECT_EQ(codec.decode(codec.encode("隆重")), "隆重");
}

TEST(IconvCodecUtf16, ToUtf16) {
  struct Row {
    const char* name;
    std::string in;
    std::u16string out;
  };
  // There is no fallback to GBK here: C0 AF gives two U+FFFD, while decode reads the same bytes as
  // one character. The last scalar shows the pair arithmetic: 0x10FFFF - 0x10000 is 0xFFFFF, so
  // both halves carry 0x3FF, giving DBFF and DFFF.
  const std::vector<Row> rows = {
      {"empty", "", u""},
      {"ascii", "abc", u"abc"},
      {"BMP", "百度", u"\u767E\u5EA6"},
      {"surrogate pair", "😀", u"\xD83D\xDE00"},
      {"last scalar", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
      {"invalid byte", "a\xFFz", u"a\xFFFDz"},
      {"cut-off sequence", "a\xE7\x99", u"a\xFFFD\xFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
      {"overlong", "\xC0\xAF", u"\xFFFD\xFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"zero", "a\0b"s, u"a\0b"s},
  };
  IconvCodec codec;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(codec.toUtf16(r.in) == r.out);
  }
}

TEST(IconvCodecUtf16, ToUtf8) {
  struct Row {
    const char* name;
    std::u16string in;
    std::string out;
  };
  // A high surrogate pairs only with a low one directly after it. With two highs and a low, the
  // first high is replaced and the second still forms the emoji; a letter after a lone high is
  // kept.
  const std::vector<Row> rows = {
      {"empty", u"", ""},
      {"BMP", u"\u767E\u5EA6 x", "百度 x"},
      {"pair", u"\xD83D\xDE00", "😀"},
      {"lone high", u"\xD83D", kFffd},
      {"high then letter", u"\xD83Dz", kFffd + "z"},
      {"lone low", u"\xDE00z", kFffd + "z"},
      {"two highs then low", u"\xD83D\xD83D\xDE00", kFffd + "😀"},
      {"U+FFFF", u"\xFFFF", "\xEF\xBF\xBF"},
  };
  IconvCodec codec;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(hex(codec.toUtf8(r.in)), hex(r.out));
  }
  std::string sample = "价格 €5 😀 𠀀 a\0b"s;
  EXPECT_EQ(codec.toUtf8(codec.toUtf16(sample)), sample);
}

}  // namespace
}  // namespace zelmora::posix
