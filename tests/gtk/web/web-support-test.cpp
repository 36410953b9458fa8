/*
 * Runs literal inputs through the helpers that read an address from a shortcut's bytes, word a
 * load failure, spot an unusual port and suggest a file name for saving. No web view or window is
 * created, and each test holds its own inputs, so the tests share no state and need no order. The
 * loops use EXPECT, so one bad row does not hide the next, and the trace or message tells which
 * row failed.
 */
#include "platform/gtk/web/web-support.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelmora::gtk::web {
namespace {

// The file's grammar has its table in tests/webview; here, how its bytes are read.
TEST(Shortcut, ReadsTheBytesOfAShortcutFileAsUtf8ElseAsGb18030) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> expected;
  };
  // B6 cannot start a UTF-8 sequence, so the GBK row falls back to GB18030, where B6 AF BB AD is
  // 动画. The four-byte form 81 30 81 30 is U+0080, in UTF-8 C2 80. The binary row passes its length
  // because a plain literal would end at its leading zero byte.
  const Case cases[] = {
      {"plain", "[InternetShortcut]\nURL=http://127.0.0.1:8080/a.html\n",
       "http://127.0.0.1:8080/a.html"},
      {"UTF-8", "[InternetShortcut]\nURL=http://a.example/\xE5\x8A\xA8\xE7\x94\xBB.html\n",
       "http://a.example/动画.html"},
      {"GBK bytes", "[InternetShortcut]\nURL=http://a.example/\xB6\xAF\xBB\xAD.html\n",
       "http://a.example/动画.html"},
      {"GB18030 four-byte form", "[InternetShortcut]\nURL=http://a.example/\x81\x30\x81\x30\n",
       "http://a.example/\xC2\x80"},
      {"byte-order mark", "\xEF\xBB\xBF[InternetShortcut]\r\nURL=http://a.example/\r\n",
       "http://a.example/"},
      {"empty file", "", std::nullopt},
      {"binary", std::string("\x00\x01\x02\xff\xfe", 5), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shortcutAddress(c.bytes), c.expected);
  }
}

TEST(ErrorPage, EveryFailureIsToldInChinese) {
  struct Case {
    GQuark domain;
    int code;
    const char* heading;
  } cases[] = {
      {G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "找不到这个文件"},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "无法读取这个文件"},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "网站拒绝了连接"},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "连接超时"},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "无法连接到网络"},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "找不到这个网站"},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "无法建立安全连接"},
      {G_TLS_ERROR, G_TLS_ERROR_MISC, "无法建立安全连接"},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, "无法打开这种地址"},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, "此端口不能打开"},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, "找不到这个文件"},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, "无法显示此网页"},
      {g_quark_from_static_string("some-other-quark"), 7, "无法显示此网页"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(g_quark_to_string(c.domain)) + " " + std::to_string(c.code));
    // A GQuark is a number handed out at run time, so the domain is passed by its name. An unknown
    // domain still gets the general heading.
    const FailureText text = loadFailureText(g_quark_to_string(c.domain), c.code);
    EXPECT_EQ(text.heading, c.heading);
    EXPECT_FALSE(text.detail.empty());
    // Not a letter of English in what the page says.
    for (char ch : text.heading + text.detail) EXPECT_FALSE(g_ascii_isalpha(ch)) << text.detail;
  }
}

TEST(ErrorPage, APortOtherThanTheSchemesOwn) {
  for (const char* uri : {"http://127.0.0.1:25/", "https://h:80/x", "HTTP://h:1"})
    EXPECT_TRUE(namesOtherPort(uri)) << uri;
  for (const char* uri : {"http://h/", "http://h:80/", "https://h:443/", "file:///a:25",
                          "zelmora-flash://h:25/", "not a uri"})
    EXPECT_FALSE(namesOtherPort(uri)) << uri;
}

TEST(SaveName, OffersTheTitleOrTheAddress) {
  struct Case {
    const char* title;
    const char* uri;
    const char* extension;
    const char* expected;
  };
  // The title comes first, then the last part of the path, then 网页. A title of spaces counts as
  // empty, and a name that decodes to invalid UTF-8, like %FF%FE, is passed over. An extension
  // already there is not doubled: page.html stays page.html.
  const Case cases[] = {
      {"新闻首页", "http://a.example/", ".html", "新闻首页.html"},
      {"a/b:c*d?e\"f<g>h|i\\j", "http://a.example/", ".html", "a_b_c_d_e_f_g_h_i_j.html"},
      {"  ..hidden.  ", "http://a.example/", ".html", "hidden.html"},
      {"", "http://a.example/dir/page.html", ".html", "page.html"},
      {"", "http://a.example/dir/%E5%8A%A8%E7%94%BB.html?q=1", ".html", "动画.html"},
      {"", "file:///opt/t/%E5%8A%A8%E7%94%BB.swf", "", "动画.swf"},
      {"", "http://a.example/", ".html", "网页.html"},
      {"   ", "about:blank", ".html", "网页.html"},
      {"", "not a uri", ".html", "网页.html"},
      {"", "http://a.example/%FF%FE.html", ".html", "网页.html"},
      {"tab\there\nline", "http://a.example/", ".html", "tab_here_line.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + " | " + c.uri);
    EXPECT_EQ(suggestedFileName(c.title, c.uri, c.extension), c.expected);
  }
}

}  // namespace
}  // namespace zelmora::gtk::web
