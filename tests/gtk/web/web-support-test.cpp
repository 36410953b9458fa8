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

TEST(LanguageTag, FollowsTheLocaleGettextWouldUse) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {"", "", "zh_CN.UTF-8", "zh-CN"},
      {"", "", "zh_TW.Big5", "zh-TW"},
      {"", "", "de_DE@euro", "de-DE"},
      {"", "", "sr_RS.UTF-8@latin", "sr-RS"},
      {"", "", "fr", "fr"},
      {"", "", "es_419.UTF-8", "es-419"},
      {"", "", "ast_ES.UTF-8", "ast-ES"},
      {"", "", "C.UTF-8", "en-US"},
      {"", "", "C", "en-US"},
      {"", "", "POSIX", "en-US"},
      {"", "", "", "en-US"},
      {"", "", "en_US.UTF-8", "en-US"},
      {"", "", "EN_gb", "en-GB"},
      {"", "", "x_y", "en-US"},      // no language we can name
      {"", "", "zh_CN-x", "en-US"},  // a territory that is not one
      {"", "", "../../etc", "en-US"},
      {"ja_JP.UTF-8", "fr_FR", "zh_CN.UTF-8", "ja-JP"},  // LC_ALL wins
      {"", "fr_FR.UTF-8", "zh_CN.UTF-8", "fr-FR"},       // then LC_MESSAGES
      {"C.UTF-8", "fr_FR", "zh_CN", "en-US"},            // LC_ALL=C overrides the rest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LC_ALL=") + c.lcAll + " LC_MESSAGES=" + c.lcMessages +
                 " LANG=" + c.lang);
    EXPECT_EQ(languageTagFor(c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

TEST(Shortcut, ReadsTheAddressOfAnInternetShortcut) {
  struct Case {
    const char* name;
    std::string bytes;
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
      {"GBK bytes", "[InternetShortcut]\nURL=http://a.example/\xB6\xAF\xBB\xAD.html\n",
       "http://a.example/动画.html"},
      {"trailing blanks", "[InternetShortcut]\nURL=http://a.example/   \n", "http://a.example/"},
      {"no URL key", "[InternetShortcut]\nIconIndex=0\n", std::nullopt},
      {"empty URL", "[InternetShortcut]\nURL=\n", std::nullopt},
      {"scheme only", "[InternetShortcut]\nURL=http://\n", std::nullopt},
      {"no scheme", "[InternetShortcut]\nURL=www.example.org\n", std::nullopt},
      {"javascript", "[InternetShortcut]\nURL=javascript:alert(1)\n", std::nullopt},
      {"data", "[InternetShortcut]\nURL=data:text/html,<b>x</b>\n", std::nullopt},
      {"other group only", "[Other]\nURL=http://a.example/\n", std::nullopt},
      {"not an ini file", "just some text\nURL=http://a.example/\n", std::nullopt},
      {"empty file", "", std::nullopt},
      {"binary", std::string("\x00\x01\x02\xff\xfe", 5), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shortcutAddress(c.bytes), c.expected);
  }
}

TEST(Shortcut, RecognisesShortcutFilesByName) {
  struct Case {
    const char* uri;
    bool expected;
  };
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

TEST(Scheme, IgnoresCaseAndNeedsTheColon) {
  EXPECT_TRUE(hasScheme("file:///a", "file"));
  EXPECT_TRUE(hasScheme("FILE:///a", "file"));
  EXPECT_TRUE(hasScheme("http:", "http"));
  EXPECT_FALSE(hasScheme("https://a", "http"));
  EXPECT_FALSE(hasScheme("file", "file"));
  EXPECT_FALSE(hasScheme("fil:", "file"));
  EXPECT_FALSE(hasScheme("", "file"));
}

TEST(ErrorPage, EscapesWhatItShows) {
  std::string html = errorPageHtml("标题<", "a & b", "http://x/<script>alert(1)</script>");
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  EXPECT_NE(html.find("a &amp; b"), std::string::npos);
  EXPECT_NE(html.find("标题&lt;"), std::string::npos);
}

TEST(ErrorPage, BackAndReloadButtonsDisabledWhereTheyCannotAct) {
  struct Case {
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
    SCOPED_TRACE(c.reload);
    const std::string html = errorPageHtml("h", "d", "file:///a", c.actions);
    EXPECT_NE(html.find(c.back), std::string::npos) << html;
    EXPECT_NE(html.find(c.reload), std::string::npos) << html;
    // No script of any kind: the links are answered by the view.
    EXPECT_EQ(html.find("script"), std::string::npos);
    EXPECT_EQ(html.find("onclick"), std::string::npos);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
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
    const FailureText text = loadFailureText(g_quark_to_string(c.domain), c.code);
    EXPECT_EQ(text.heading, c.heading);
    EXPECT_FALSE(text.detail.empty());
    // Not a letter of English in what the page says.
    for (char ch : text.heading + text.detail) EXPECT_FALSE(g_ascii_isalpha(ch)) << text.detail;
  }
}

TEST(ErrorPage, ARedirectLeavesTheWebForAnythingButHttpAndHttps) {
  for (const char* uri : {"file:///etc/passwd", "FILE:///x", "zelmora-flash:///player.html",
                          "about:blank", "data:text/html,x", "javascript:1", "ftp://h/"}) {
    EXPECT_TRUE(leavesTheWeb(uri)) << uri;
  }
  for (const char* uri : {"http://127.0.0.1/", "HTTPS://h/x"})
    EXPECT_FALSE(leavesTheWeb(uri)) << uri;
}

TEST(ErrorPage, ClipsAHugeAddressWithoutSplittingACharacter) {
  std::string address;
  for (int i = 0; i < 100000; ++i) address += "动";
  std::string html = errorPageHtml("x", "y", address);
  EXPECT_LT(html.size(), 2000u);
  EXPECT_NE(html.find("…"), std::string::npos);
  // Every multi-byte sequence in the page is whole.
  EXPECT_EQ(html.find("\xE5\x8A<"), std::string::npos);
  EXPECT_EQ(html.find("\xE5<"), std::string::npos);
}

TEST(SaveName, OffersTheTitleOrTheAddress) {
  struct Case {
    const char* title;
    const char* uri;
    const char* extension;
    const char* expected;
  };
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

TEST(SaveName, KeepsALongTitleWholeCharacters) {
  std::string title;
  for (int i = 0; i < 300; ++i) title += "页";
  std::string name = suggestedFileName(title, "http://a.example/", ".html");
  EXPECT_LE(name.size(), 200u + 5u);
  EXPECT_EQ(name.substr(name.size() - 5), ".html");
  EXPECT_EQ((name.size() - 5) % 3, 0u);  // whole three-byte characters only
}

TEST(SaveName, WebArchiveByExtension) {
  EXPECT_TRUE(wantsWebArchive("/tmp/a.mht"));
  EXPECT_TRUE(wantsWebArchive("/tmp/a.MHTML"));
  EXPECT_FALSE(wantsWebArchive("/tmp/a.html"));
  EXPECT_FALSE(wantsWebArchive("/tmp/mht"));
  EXPECT_FALSE(wantsWebArchive(""));
}

TEST(MemoryLimit, TakesAWholeNumberInRangeElseAThirdOfTheMachine) {
  struct Case {
    const char* setting;
    std::uint64_t physicalMb;
    unsigned expected;
  };
  const Case cases[] = {
      {"400", 16384, 400},
      {"64", 16384, 64},            // the least a setting may ask
      {"1048576", 16384, 1048576},  // the most
      {"63", 16384, 2048},          // too small to run a page: the default
      {"1048577", 16384, 2048},
      {"", 16384, 2048},  // a third of 16 GB is past the most the default gives
      {"", 3072, 1024},   // a third of the machine
      {"", 600, 512},     // never below the least the default gives
      {"", 0, 512},       // the machine's memory unknown
      {"-400", 16384, 2048},
      {"400MB", 16384, 2048},
      {" 400", 16384, 2048},
      {"4e2", 16384, 2048},
      {"99999999999999999999999", 16384, 2048},  // past 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("setting '") + c.setting + "', " + std::to_string(c.physicalMb) +
                 " MB");
    EXPECT_EQ(memoryLimitMb(c.setting, c.physicalMb), c.expected);
  }
}

// What the memory watch reads of /proc: a wrong figure would end a page for nothing or let
// one take the machine; a wrong process would end something that is not the engine's.
TEST(ProcessMemory, OwnResidentIsResidentLessSharedFilePages) {
  struct Case {
    const char* statm;
    long pageKb;
    std::optional<std::uint64_t> expectedKb;
  };
  const Case cases[] = {
      {"2000000 150000 30000 5 0 90000 0\n", 4, 480000},  // (150000 - 30000) pages of 4 KB
      {"2000000 150000 30000 5 0 90000 0", 16, 1920000},  // no newline, 16 KB pages
      {"10 7 7 1 0 3 0\n", 4, 0},                         // nothing of its own
      {"10 7 8 1 0 3 0\n", 4, std::nullopt},              // more shared than resident
      {"10 7\n", 4, std::nullopt},                        // cut short
      {"", 4, std::nullopt},                              // the process is gone
      {"10 x 3 1 0 3 0\n", 4, std::nullopt},
      {"10 -7 3 1 0 3 0\n", 4, std::nullopt},
      {"10 7 3 1 0 3 0\n", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("statm '") + c.statm + "'");
    EXPECT_EQ(ownResidentKb(c.statm, c.pageKb), c.expectedKb);
  }
}

TEST(ProcessMemory, ChildrenAndTheEngineProcessesAmongThem) {
  EXPECT_EQ(childPids("4242 4250 "), (std::vector<int>{4242, 4250}));
  EXPECT_EQ(childPids("17\n"), (std::vector<int>{17}));
  EXPECT_EQ(childPids(""), (std::vector<int>{}));
  EXPECT_EQ(childPids("0 -3 x12 12x 99999999999 8 "), (std::vector<int>{8}));
  for (const char* name : {"WebKitWebProces\n", "WebKitNetworkPr\n", "WebKitWebProces"})
    EXPECT_TRUE(isEngineProcess(name)) << name;
  for (const char* name : {"bwrap\n", "surf\n", "WebKitWeb\n", "xWebKitWebProces\n", ""})
    EXPECT_FALSE(isEngineProcess(name)) << name;
}

TEST(ProcessMemory, LooksAgainSoonerTheLessRoomIsLeft) {
  constexpr std::uint64_t MB = 1024;
  struct Case {
    const char* what;
    std::uint64_t limitKb, highestKb, growthKbPerSecond;
    unsigned expected;
  };
  // At the fastest growth (4 GB/s) up to a fifth past the limit: 2560 MB allow 3072 MB.
  const Case cases[] = {
      {"an idle page far below its limit", 2560 * MB, 1024 * MB, 0, 500},
      {"at its limit", 2560 * MB, 2560 * MB, 0, 125},
      {"a small limit", 640 * MB, 256 * MB, 0, 125},
      {"a page growing faster than assumed", 2560 * MB, 1024 * MB, 8192 * MB, 250},
      {"slower growth than assumed changes nothing", 2560 * MB, 1024 * MB, 10 * MB, 500},
      {"a fifth past the limit (a process not yet ended)", 300 * MB, 360 * MB, 0, 5},
      {"far past the limit", 300 * MB, 900 * MB, 0, 5},
      {"just below a fifth past", 300 * MB, 360 * MB - 1, 0, 5},
      {"a limit so large it waits the longest", 1024 * 1024 * MB, 0, 0, 4000},
      {"no engine process yet", 2560 * MB, 0, 0, 750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(msToNextCheck(c.limitKb, c.highestKb, c.growthKbPerSecond), c.expected);
  }
}

TEST(CrashRecovery, ReloadsAgainOnlyAfterTheReloadedPageStayedUp) {
  constexpr std::int64_t s = 1'000'000;
  enum Step { Die, Up, Reset };
  struct Event {
    Step step;
    std::int64_t at;
    bool reloads = false;  // for Die: what died() must answer
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"the first death reloads", {{Die, 0, true}}},
      {"a second death soon after the reload gives up",
       {{Die, 0, true}, {Up, 1 * s}, {Die, 5 * s, false}}},
      {"a reload that dies before its page is up gives up", {{Die, 0, true}, {Die, 20 * s, false}}},
      {"up for the whole window: reloads again",
       {{Die, 0, true}, {Up, 1 * s}, {Die, 11 * s, true}, {Up, 12 * s}, {Die, 22 * s, true}}},
      {"one microsecond short of the window gives up",
       {{Die, 0, true}, {Up, 1 * s}, {Die, 11 * s - 1, false}}},
      {"a tenth death an hour later reloads",
       {{Die, 0, true},
        {Up, s},
        {Die, 100 * s, true},
        {Up, 101 * s},
        {Die, 200 * s, true},
        {Up, 201 * s},
        {Die, 300 * s, true},
        {Up, 301 * s},
        {Die, 400 * s, true},
        {Up, 401 * s},
        {Die, 500 * s, true},
        {Up, 501 * s},
        {Die, 600 * s, true},
        {Up, 601 * s},
        {Die, 700 * s, true},
        {Up, 701 * s},
        {Die, 800 * s, true},
        {Up, 801 * s},
        {Die, 3600 * s, true}}},
      {"after giving up, deaths keep giving up",
       {{Die, 0, true}, {Die, s, false}, {Up, 2 * s}, {Die, 60 * s, false}}},
      {"the user going somewhere starts afresh",
       {{Die, 0, true}, {Die, s, false}, {Reset, 2 * s}, {Die, 3 * s, true}}},
      {"a page coming up without a reload changes nothing",
       {{Up, 0}, {Die, 1 * s, true}, {Up, 2 * s}, {Die, 3 * s, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CrashRecovery recovery(10 * s);
    int index = 0;
    for (const Event& e : c.events) {
      SCOPED_TRACE("event " + std::to_string(index++));
      switch (e.step) {
        case Die: EXPECT_EQ(recovery.died(e.at), e.reloads); break;
        case Up: recovery.pageUp(e.at); break;
        case Reset: recovery.reset(); break;
      }
    }
  }
}

TEST(CrashRecovery, WindowSettingInMilliseconds) {
  struct Case {
    const char* setting;
    std::int64_t expectedUs;
  };
  const Case cases[] = {
      {"3000", 3'000'000}, {"1", 1000},        {"3600000", 3'600'000'000},
      {"", 10'000'000},    {"0", 10'000'000},  {"3600001", 10'000'000},
      {"-5", 10'000'000},  {"2s", 10'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(crashWindowUs(c.setting), c.expectedUs);
  }
}

TEST(DialogThrottle, OffersToBlockFromTheSecondDialogWithinASecond) {
  constexpr std::int64_t ms = 1000;
  using A = DialogThrottle::Answer;
  enum Step { Open, Close, CloseBlocking, NewPage, Leave };
  struct Event {
    Step step;
    std::int64_t at;
    A answer = A::Show;  // for Open
    int busy = -1;       // busy() right after the step: 1 or 0; -1 not looked at
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  const Case cases[] = {
      {"one dialog is shown plainly", {{Open, 0, A::Show, true}, {Close, 500 * ms, A::Show, true}}},
      {"the second within a second offers the block box",
       {{Open, 0, A::Show, true}, {Close, 100 * ms}, {Open, 1099 * ms, A::ShowWithBlock, true}}},
      {"the second a second or more later does not",
       {{Open, 0}, {Close, 100 * ms}, {Open, 1100 * ms, A::Show, true}}},
      {"a second counts from the close, not the open",
       {{Open, 0}, {Close, 5000 * ms}, {Open, 5500 * ms, A::ShowWithBlock, true}}},
      {"once blocked, every later dialog is refused",
       {{Open, 0},
        {Close, 10 * ms},
        {Open, 20 * ms, A::ShowWithBlock},
        {CloseBlocking, 30 * ms},
        {Open, 40 * ms, A::Refuse, true},
        {Open, 90000 * ms, A::Refuse, false}}},
      {"a new page starts afresh",
       {{Open, 0},
        {Close, 10 * ms},
        {Open, 20 * ms, A::ShowWithBlock},
        {CloseBlocking, 30 * ms},
        {NewPage, 40 * ms, A::Show, false},
        {Open, 50 * ms, A::Show, true}}},
      {"leaving the page refuses its dialogs",
       {{Leave, 0, A::Show, false}, {Open, 10 * ms, A::Refuse, false}}},
      {"busy ends a second after the last close",
       {{Open, 0}, {Close, 100 * ms, A::Show, true}, {NewPage, 1099 * ms, A::Show, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogThrottle throttle;
    int index = 0;
    for (const Event& e : c.events) {
      SCOPED_TRACE("event " + std::to_string(index++));
      switch (e.step) {
        case Open: EXPECT_EQ(throttle.open(e.at), e.answer); break;
        case Close: throttle.closed(e.at, false); break;
        case CloseBlocking: throttle.closed(e.at, true); break;
        case NewPage: throttle.newPage(); break;
        case Leave: throttle.refuseAll(); break;
      }
      if (e.busy >= 0) {
        EXPECT_EQ(throttle.busy(e.at), e.busy == 1);
      }
    }
  }
}

TEST(JsStringLiteral, NothingEndsTheLiteralOrTheScript) {
  struct Case {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(jsStringLiteral(c.text), c.expected);
  }
}

}  // namespace
}  // namespace zelmora::gtk::web
