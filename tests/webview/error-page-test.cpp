/*
 * Checks the HTML shown for a failed page load by building it and searching the text for fragments
 * that must or must not be there. errorPageHtml gets a heading, a detail text and an address, and
 * optionally the targets of two links. failureText supplies the words for a LoadFailure, and
 * leavesTheWeb judges a URI by its scheme. The tests share no state, so their order does not
 * matter.
 */
#include "webview/error-page.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::webview {
namespace {

TEST(ErrorPage, EscapesWhatItShows) {
  // The heading, the detail and the address carry one piece of HTML syntax apiece, so forgetting
  // to escape one of them fails its own check below.
  std::string html = errorPageHtml("标题<", "a & b", "http://x/<script>alert(1)</script>");
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // Without this the check above would also pass if the address were simply dropped from the page.
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  EXPECT_NE(html.find("a &amp; b"), std::string::npos);
  EXPECT_NE(html.find("标题&lt;"), std::string::npos);
}

TEST(ErrorPage, BackAndReloadButtonsDisabledWhereTheyCannotAct) {
  struct Case {
    // The first member is the target of 返回 and the second that of 刷新. An empty target means the
    // action is not possible: its link is expected without an href and marked aria-disabled.
    ErrorPageActions actions;
    const char* back;
    const char* reload;
  } cases[] = {
      {{"about:blank#b", "about:blank#r&\"x\""},
       "<a role=\"button\" href=\"about:blank#b\">返回</a>",
       "<a role=\"button\" href=\"about:blank#r&amp;&quot;x&quot;\">刷新</a>"},
      {{"", "about:blank#r"},
       "<a role=\"button\" aria-disabled=\"true\" class=\"off\">返回</a>",
       "href=\"about:blank#r\">刷新</a>"},
      {{"about:blank#b", ""},
       "href=\"about:blank#b\">返回</a>",
       "<a role=\"button\" aria-disabled=\"true\" class=\"off\">刷新</a>"},
  };
  for (const auto& c : cases) {
    // The reload fragment differs in all three rows, so it is enough to name the failing one.
    SCOPED_TRACE(c.reload);
    const std::string html = errorPageHtml("h", "d", "file:///a", c.actions);
    EXPECT_NE(html.find(c.back), std::string::npos) << html;
    EXPECT_NE(html.find(c.reload), std::string::npos) << html;
    // No script of any kind: the links are answered by the view.
    EXPECT_EQ(html.find("script"), std::string::npos);
    // The heading, detail and address passed in contain neither word, so a hit could only come
    // from the page's own markup or from the link targets.
    EXPECT_EQ(html.find("onclick"), std::string::npos);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
  }
}

// The answer depends on the scheme alone and ignores its case: FILE: leaves the web and HTTPS:
// does not. An address that merely contains HTML or script is treated like any other foreign
// scheme.
TEST(ErrorPage, ARedirectLeavesTheWebForAnythingButHttpAndHttps) {
  for (const char* uri : {"file:///etc/passwd", "FILE:///x", "zelmora-flash:///player.html",
                          "about:blank", "data:text/html,x", "javascript:1", "ftp://h/"}) {
    EXPECT_TRUE(leavesTheWeb(uri)) << uri;
  }
  for (const char* uri : {"http://127.0.0.1/", "HTTPS://h/x"})
    EXPECT_FALSE(leavesTheWeb(uri)) << uri;
}

TEST(ErrorPage, EachFailureHasItsOwnWordsInChinese) {
  struct Case {
    LoadFailure failure;
    const char* heading;
  } cases[] = {
      {LoadFailure::FileMissing, "找不到这个文件"},
      {LoadFailure::FileUnreadable, "无法读取这个文件"},
      {LoadFailure::ConnectionRefused, "网站拒绝了连接"},
      {LoadFailure::TimedOut, "连接超时"},
      {LoadFailure::NoNetwork, "无法连接到网络"},
      {LoadFailure::SiteUnknown, "找不到这个网站"},
      {LoadFailure::NoSecureConnection, "无法建立安全连接"},
      {LoadFailure::AddressNotShown, "无法打开这种地址"},
      {LoadFailure::RestrictedPort, "此端口不能打开"},
      {LoadFailure::Other, "无法显示此网页"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    const FailureText text = failureText(c.failure);
    EXPECT_EQ(text.heading, c.heading);
    // An empty detail would slip through the letter check below, so it is ruled out here.
    EXPECT_FALSE(text.detail.empty());
    // Not a letter of English in what the page says.
    for (char ch : text.heading + text.detail)
      EXPECT_FALSE((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) << text.detail;
  }
}

TEST(ErrorPage, ClipsAHugeAddressWithoutSplittingACharacter) {
  // Each lead shifts where the cut falls inside a three-byte character.
  for (const char* lead : {"", "a", "ab"}) {
    SCOPED_TRACE(std::string("lead '") + lead + "'");
    std::string address = lead;
    // The address grows to 300,000 bytes, plus up to two for the lead. With characters of three
    // bytes, leads of 0, 1 and 2 bytes cover each position a fixed cut can have within a
    // character.
    for (int i = 0; i < 100000; ++i) address += "动";
    std::string html = errorPageHtml("x", "y", address);
    // The bound is on the whole page, markup included, not just on the address.
    EXPECT_LT(html.size(), 2000u);
    EXPECT_NE(html.find("…"), std::string::npos);
    // Every multi-byte sequence in the page is whole.
    EXPECT_EQ(html.find("\xE5\x8A…"), std::string::npos);
    // 动 is E5 8A A8 in UTF-8. A cut after its first byte would leave E5 right before the ellipsis,
    // and a cut after its second would leave E5 8A.
    EXPECT_EQ(html.find("\xE5…"), std::string::npos);
    EXPECT_NE(html.find("动…"), std::string::npos);
  }
}

}  // namespace
}  // namespace zelmora::webview
