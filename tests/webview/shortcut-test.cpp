/*
 * Checks how the address is read out of the text of an Internet shortcut, and which URIs name such
 * a file. shortcutAddress is held to key-file rules about groups, keys, comments and encoding, and
 * then to rules about which addresses may be opened; breaking either gives nullopt. isShortcutUri
 * looks at the URI alone and needs no file to exist.
 */
#include "webview/shortcut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zelmora::webview {
namespace {

// A syntax error anywhere rejects the whole text, even after a good URL line: a "; comment" line,
// an empty key or text behind a group header is enough. Only '#' starts a comment. Accepted
// addresses have the scheme http, https, ftp or file in either case, with something after it, and
// are returned as written, backslashes included.
TEST(Shortcut, ReadsTheAddressOfAnInternetShortcut) {
  struct Case {
    const char* name;
    std::string text;
    // nullopt stands for both a text that cannot be parsed and one that holds no acceptable
    // address; the caller is not told which.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"plain", "[InternetShortcut]\nURL=http://127.0.0.1:8080/a.html\n",
       "http://127.0.0.1:8080/a.html"},
      {"windows line ends and extra keys",
       "[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n[InternetShortcut]\r\n"
       "IDList=\r\nURL=https://example.org/x?a=1;b=2,3\r\nIconIndex=0\r\nHotKey=0\r\n",
       "https://example.org/x?a=1;b=2,3"},
      {"byte-order mark", "\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://a.example/\r\n",
       "http://a.example/"},
      {"names in other cases", "[internetshortcut]\nurl=ftp://files.example/pub/\n",
       "ftp://files.example/pub/"},
      {"upper-case scheme", "[InternetShortcut]\nURL=HTTP://A.EXAMPLE/\n", "HTTP://A.EXAMPLE/"},
      {"file address with backslashes", "[InternetShortcut]\nURL=file:///opt/t\\a.html\n",
       "file:///opt/t\\a.html"},
      {"Chinese", "[InternetShortcut]\nURL=http://a.example/动画.html\n",
       "http://a.example/动画.html"},
      {"blanks around the key and value",
       "  [InternetShortcut]  \n\tURL \t=  http://a.example/   \n", "http://a.example/"},
      {"no last line end", "[InternetShortcut]\nURL=http://a.example/", "http://a.example/"},
      {"comments and blank lines",
       "# made on Windows\n\n[InternetShortcut]\n  # x\nURL=http://a/\n", "http://a/"},
      {"a value with '='", "[InternetShortcut]\nURL=http://a/?x=1=2\n", "http://a/?x=1=2"},
      {"the first URL key that is an address",
       "[InternetShortcut]\nurl=javascript:x\nURL=http://a/\n", "http://a/"},
      {"a key written twice holds its last value",
       "[InternetShortcut]\nURL=javascript:x\nURL=http://b/\n", "http://b/"},
      {"a key written twice, the first one a good address",
       "[InternetShortcut]\nURL=http://a/\nURL=javascript:x\n", std::nullopt},
      {"two sections of one group",
       "[InternetShortcut]\nA=1\n[Other]\nB=2\n[InternetShortcut]\n"
       "URL=http://a/\n",
       "http://a/"},
      {"groups in any case, in the order of the file",
       "[INTERNETSHORTCUT]\nURL=http://first/\n[InternetShortcut]\nURL=http://second/\n",
       "http://first/"},
      {"a locale key is another key", "[InternetShortcut]\nURL[zh_CN]=http://a/\n", std::nullopt},
      {"an encoding other than UTF-8 in the first group",
       "[InternetShortcut]\nEncoding=GBK\nURL=http://a/\n", std::nullopt},
      {"UTF-8 encoding", "[InternetShortcut]\nEncoding=utf-8\nURL=http://a/\n", "http://a/"},
      {"an encoding in a later group",
       "[A]\nx=1\n[InternetShortcut]\nEncoding=GBK\nURL=http://a/\n", "http://a/"},
      {"an encoding in the first group written again later",
       "[InternetShortcut]\nx=1\n[B]\ny=1\n[InternetShortcut]\nEncoding=GBK\nURL=http://a/\n",
       std::nullopt},
      {"a vertical tab is no blank", "[InternetShortcut]\nURL=\vhttp://a/\n", std::nullopt},
      {"no URL key", "[InternetShortcut]\nIconIndex=0\n", std::nullopt},
      {"empty URL", "[InternetShortcut]\nURL=\n", std::nullopt},
      {"scheme only", "[InternetShortcut]\nURL=http://\n", std::nullopt},
      {"no scheme", "[InternetShortcut]\nURL=www.example.org\n", std::nullopt},
      {"a scheme beginning with a digit", "[InternetShortcut]\nURL=1http://a/\n", std::nullopt},
      {"javascript", "[InternetShortcut]\nURL=javascript:alert(1)\n", std::nullopt},
      {"data", "[InternetShortcut]\nURL=data:text/html,<b>x</b>\n", std::nullopt},
      {"other group only", "[Other]\nURL=http://a.example/\n", std::nullopt},
      {"not a key file", "just some text\nURL=http://a.example/\n", std::nullopt},
      {"a key before any group", "URL=http://a/\n[InternetShortcut]\nURL=http://a/\n",
       std::nullopt},
      {"a line that is no key", "[InternetShortcut]\nURL=http://a/\n; comment\n", std::nullopt},
      {"an empty key", "[InternetShortcut]\n=x\nURL=http://a/\n", std::nullopt},
      {"a key with a bracket", "[InternetShortcut]\na]b=x\nURL=http://a/\n", std::nullopt},
      {"a broken locale", "[InternetShortcut]\nURL[zh=x\nURL=http://a/\n", std::nullopt},
      {"an empty group name", "[]\n[InternetShortcut]\nURL=http://a/\n", std::nullopt},
      {"text after a group", "[InternetShortcut] x\nURL=http://a/\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"binary", std::string("\x00\x01\x02\xff\xfe", 5), std::nullopt},
  };
  for (const Case& c : cases) {
    // The case name is traced rather than the text, which may hold line breaks or binary bytes.
    SCOPED_TRACE(c.name);
    // Both sides are optionals, so a missing address and an unexpected one fail the same
    // comparison.
    EXPECT_EQ(shortcutAddress(c.text), c.expected);
  }
}

// The URI must have the file scheme and a path ending in ".url", both in any case. A query or
// fragment is left out of the comparison, so "a.url?x" and "a.url#top" match. A trailing slash
// makes it a folder and does not match, and a web address ending in ".url" is no shortcut file
// either.
TEST(Shortcut, RecognisesShortcutFilesByName) {
  struct Case {
    const char* uri;
    bool expected;
  };
  // The row with %E5%8A%A8 shows that percent escapes in the name do not disturb the match on the
  // ending.
  const Case cases[] = {
      {"file:///home/u/Favorites/a.url", true},
      {"file:///home/u/Favorites/A.URL", true},
      {"file:///home/u/Favorites/%E5%8A%A8.Url", true},
      {"file:///home/u/Favorites/a.url#top", true},
      {"file:///home/u/Favorites/a.url?x", true},
      {"FILE:///a.url", true},
      {"file:///home/u/Favorites/a.urls", false},
      {"file:///home/u/Favorites/a.url/", false},
      {"file:///home/u/url", false},
      {"http://example.org/a.url", false},
      {"about:blank", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(isShortcutUri(c.uri), c.expected);
  }
}

}  // namespace
}  // namespace zelmora::webview
