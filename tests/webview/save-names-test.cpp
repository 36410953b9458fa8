/*
 * Checks the file name suggested when a page is saved, and the choice of the web archive format
 * from the extension of the chosen path. saveName works from a title, a path and an extension, and
 * falls back to 网页 when they give no usable name.
 */
#include "webview/save-names.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::webview {
namespace {

TEST(SaveName, TheTitleElseTheLastPartOfThePath) {
  struct Case {
    const char* title;
    const char* path;
    const char* extension;
    const char* expected;
  };
  // A blank title gives way to the path, but a title of ".." does not: it is replaced by 网页
  // although the path offers x. An extension the path already has is not doubled, whatever its
  // case.
  const Case cases[] = {
      {"新闻首页", "/dir/page.html", ".html", "新闻首页.html"},
      {"", "/dir/page.html", ".html", "page.html"},
      {"", "/dir/page.HTML", ".html", "page.html"},
      {"", "/opt/t/动画.swf", "", "动画.swf"},
      {"", "/dir/sub/", ".html", "sub.html"},
      {"", "/", ".html", "网页.html"},
      {"", "", ".html", "网页.html"},
      {" \t", "/a/x.html", ".html", "x.html"},
      {"", "/a/\xFF\xFE.html", ".html", "网页.html"},  // not UTF-8: no name from it
      {"", "/a/\xE5\x8A.html", ".html", "网页.html"},  // a character cut short
      {"", "/a/b:c.html", ".html", "b_c.html"},
      {"..", "/a/x.html", ".html", "网页.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " | " + c.path);
    EXPECT_EQ(saveName(c.title, c.path, c.extension), c.expected);
  }
}

TEST(SaveName, KeepsALongTitleWholeCharacters) {
  std::string title;
  for (int i = 0; i < 300; ++i) title += "页";
  std::string name = saveName(title, "/", ".html");
  // The title is 900 bytes long; 200 may remain, plus the five of ".html".
  EXPECT_LE(name.size(), 200u + 5u);
  EXPECT_EQ(name.substr(name.size() - 5), ".html");
  // 200 is not a multiple of three, so a plain cut at 200 bytes would fail here; 198 is the most
  // that fits.
  EXPECT_EQ((name.size() - 5) % 3, 0u);  // whole three-byte characters only
}

TEST(SaveName, WebArchiveByExtension) {
  EXPECT_TRUE(wantsWebArchive("/tmp/a.mht"));
  EXPECT_TRUE(wantsWebArchive("/tmp/a.MHTML"));
  EXPECT_FALSE(wantsWebArchive("/tmp/a.html"));
  EXPECT_FALSE(wantsWebArchive("/tmp/mht"));
  EXPECT_FALSE(wantsWebArchive(""));
}

}  // namespace
}  // namespace zelmora::webview
