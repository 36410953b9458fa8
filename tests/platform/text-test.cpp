/*
 * Checks prefix, suffix, equality and scheme comparisons on short byte strings, with exact case
 * and with case ignored. One table runs each pair through the four prefix and suffix functions
 * together, so a row shows where they differ. Ignoring case folds the letters A to Z alone, and an
 * empty part matches at both ends of a text, even an empty one.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::platform::text {
namespace {

TEST(Text, PrefixesAndSuffixesWithAndWithoutCase) {
  struct Case {
    const char* text;
    const char* part;
    bool starts, ends, startsNoCase, endsNoCase;
  };
  const Case cases[] = {
      {"lesson.SWF", ".swf", false, false, false, true},
      {"lesson.swf", ".swf", false, true, false, true},
      {"FILE:///a", "file:", false, false, true, false},
      {"file:///a", "file:", true, false, true, false},
      {"abc", "abc", true, true, true, true},
      {"ab", "abc", false, false, false, false},
      {"", "", true, true, true, true},
      {"x", "", true, true, true, true},
      // Only ASCII letters fold: neither other bytes nor letters of other scripts.
      {"A@", "a`", false, false, false, false},
      {"动画.SWF", "动画.swf", false, false, true, true},
      {"\xC3\x89", "\xC3\xA9", false, false, false, false},  // É is not é here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.part);
    EXPECT_EQ(startsWith(c.text, c.part), c.starts);
    EXPECT_EQ(endsWith(c.text, c.part), c.ends);
    EXPECT_EQ(startsWithNoCase(c.text, c.part), c.startsNoCase);
    EXPECT_EQ(endsWithNoCase(c.text, c.part), c.endsNoCase);
  }
  EXPECT_TRUE(equalsNoCase("InternetShortcut", "INTERNETSHORTCUT"));
  EXPECT_FALSE(equalsNoCase("URL", "URLS"));
  EXPECT_FALSE(equalsNoCase("[", "{"));  // 0x5B and 0x7B differ by 32 but are not letters
}

TEST(Text, SchemeIgnoresCaseAndNeedsTheColon) {
  EXPECT_TRUE(hasScheme("file:///a", "file"));
  EXPECT_TRUE(hasScheme("FILE:///a", "file"));
  EXPECT_TRUE(hasScheme("http:", "http"));
  EXPECT_FALSE(hasScheme("https://a", "http"));
  EXPECT_FALSE(hasScheme("file", "file"));
  EXPECT_FALSE(hasScheme("fil:", "file"));
  EXPECT_FALSE(hasScheme("", "file"));
}

}  // namespace
}  // namespace zelmora::platform::text
