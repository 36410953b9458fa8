/*
 * Feeds text to jsStringLiteral and compares the whole quoted result, covering syntax characters,
 * control characters, non-ASCII text and broken UTF-8.
 */
#include "webview/js-literal.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::webview {
namespace {

TEST(JsStringLiteral, NothingEndsTheLiteralOrTheScript) {
  struct Case {
    // A std::string rather than a C string, so that a row can hold a NUL byte inside its text.
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"plain text", "\"plain text\""},
      {"a\"b", "\"a\\u0022b\""},
      {"back\\slash", "\"back\\u005cslash\""},
      {"</script><script>x()", "\"\\u003c/script\\u003e\\u003cscript\\u003ex()\""},
      {"line\nbreak\u2028", "\"line\\u000abreak\\u2028\""},
      {"下载", "\"\\u4e0b\\u8f7d\""},
      {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},  // outside the first plane: a pair
      {"bad\xFF"
       "byte",
       "\"bad\\ufffdbyte\""},
      {"cut\xE4\xB8", "\"cut\\ufffd\\ufffd\""},
      {std::string("nul\0in", 6), "\"nul\\u0000in\""},
      {"\xC0\xAF", "\"\\ufffd\\ufffd\""},                        // an overlong '/'
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},             // a surrogate
      {"\xF4\x8F\xBF\xBF", "\"\\udbff\\udfff\""},                // the last code point
      {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},  // past it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(jsStringLiteral(c.text), c.expected);
  }
}

}  // namespace
}  // namespace zelmora::webview
