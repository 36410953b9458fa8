/*
 * Checks which charset undeclaredCharset picks for a page that names none, given its first bytes
 * and whether they are the whole page. The expected answer is UTF-8 for well-formed text with at
 * least one complete non-ASCII character, and GBK otherwise.
 */
#include "webview/page-charset.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::webview {
namespace {

TEST(UndeclaredCharset, UtfEightOnlyWhenWellFormedAndBeyondAscii) {
  struct Case {
    const char* what;
    std::string head;
    // False means the page goes on after head. A character cut short at the very end is then
    // forgiven, while in a whole page the same bytes count as an error.
    bool whole;
    const char* expected;
  };
  const std::string chinese = "<p>\xE4\xB8\xAD\xE6\x96\x87</p>";  // 中文 in UTF-8
  // This cannot pass for UTF-8: D6 opens a two-byte character there, but D0 is not a continuation
  // byte.
  const std::string gbk = "<p>\xD6\xD0\xCE\xC4</p>";              // 中文 in GBK
  const Case cases[] = {
      {"empty", "", true, "GBK"},
      {"plain ASCII", "<html><body>hello</body></html>", true, "GBK"},
      {"UTF-8 Chinese", chinese, true, "UTF-8"},
      {"UTF-8 four-byte", "\xF0\x9F\x98\x80", true, "UTF-8"},
      {"UTF-8 Latin", "caf\xC3\xA9", true, "UTF-8"},
      {"GBK Chinese", gbk, true, "GBK"},
      {"GBK after UTF-8", chinese + gbk, true, "GBK"},
      {"Latin-1", "caf\xE9!", true, "GBK"},
      {"overlong slash", "\xC0\xAF", true, "GBK"},
      {"surrogate", "\xED\xA0\x80", true, "GBK"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", true, "GBK"},
      {"stray continuation", "a\x80z", true, "GBK"},
      {"cut at the end of the whole page", chinese + "\xE4\xB8", true, "GBK"},
      {"cut where the sniff stops", chinese + "\xE4\xB8", false, "UTF-8"},
      {"cut lead alone", chinese + "\xF0", false, "UTF-8"},
      {"no lead at the cut", chinese + "\x80", false, "GBK"},
      {"GBK pair cut", gbk + "\xD6", false, "GBK"},
      {"bad byte before the cut", chinese + "\xE4\x41", false, "GBK"},
      {"only a cut character", "\xE4\xB8", false, "GBK"},
  };
  for (const Case& c : cases) {
    // STREQ compares the text; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(undeclaredCharset(c.head, c.whole), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace zelmora::webview
