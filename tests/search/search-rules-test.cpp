// The boxes, the encoder, the dispatch and the host settings.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/viewer-state.h"
#include "search/boxes.h"
#include "search/dispatch.h"
#include "search/hosts.h"
#include "search/query-encoding.h"
#include "tests/fake/fake-toolkit.h"

namespace zelmora {
namespace {

namespace fs = std::filesystem;

// Gives each test a new fake toolkit and a Viewer built on it, with the search boxes already
// filled. Tests act as the user through the fakes, by choosing an item or typing text. They call
// the button handler directly and then read the boxes, the viewer's values and the list of
// navigations.
class Search : public testing::Test {
 protected:
  void SetUp() override {
    // Must be set before setUpSearch, which looks for search-hosts.txt in this folder. With no
    // file there, the default hosts stay, and the URLs expected below rely on them.
    tk.filesFake.programDir = "/nonexistent-zelmora-folder";
    search::setUpSearch(v.searchView);
    // Makes categories().choose(n) refill the engine box as a real selection would. Choosing an
    // engine runs no handler here; its position is only looked at when the button is pressed.
    categories().selectionChanged.bind([this] { search::onCategoryChanged(v.searchView); });
  }

  // The Viewer's widgets are cast to their fakes to reach test-only parts such as choose,
  // userTypes, setTextCalls and navigations.
  fake::ComboBox& categories() { return fake::as<fake::ComboBox>(v.main.搜索分类组合框); }
  fake::ComboBox& engines() { return fake::as<fake::ComboBox>(v.main.搜索商组合框); }
  fake::EditBox& box() { return fake::as<fake::EditBox>(v.main.搜索框); }
  fake::WebView& view() { return fake::as<fake::WebView>(v.main.超文本浏览框1); }

  // Declared before the Viewer because the Viewer is built from it. Members are destroyed in
  // reverse order, so the toolkit also outlives it.
  fake::Toolkit tk;
  Viewer v{tk};
};

TEST_F(Search, BoxesStartWithTheTwelveCategoriesAndTheWebEngines) {
  const std::vector<std::string> labels = {"网页搜索", "图片搜索", "音乐搜索", "视频影视",
                                           "下载搜索", "百科问答", "新闻资讯", "地图搜索",
                                           "词典翻译", "论坛社区", "博客搜索", "生活实用"};
  // Order matters as much as content, because the tests below pick categories and engines by
  // position.
  EXPECT_EQ(categories().items, labels);
  EXPECT_EQ(categories().selection(), 0);
  const std::vector<std::string> web = {"百度", "Google", "迅雷", "雅虎", "搜狗",   "搜搜",
                                        "爱问", "有道",   "中搜", "Live", "QQ空间", "QQ强聊"};
  EXPECT_EQ(engines().items, web);
  EXPECT_EQ(engines().selection(), 0);
}

// The cases run in sequence on one viewer, so each starts from the list the previous one left. The
// first picks item 11 of 12, then moves to a list of 10 where that position no longer exists; the
// selection must be 0, not 11 or none.
TEST_F(Search, ChoosingACategoryRefillsTheEnginesWithTheFirstSelected) {
  struct Case {
    int category;
    int pickBefore;
    int count;
    const char* first;
  } cases[] = {
      {4, 11, 10, "迅雷"},  // from the last of 12 web engines to a shorter list
      {9, 9, 4, "奇虎"},    // the shortest list, after a pick beyond its end
      {0, 3, 12, "百度"},
      {7, 2, 6, "百度"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    // Keeps the pick inside the current list if the table changes. With these cases it alters
    // nothing: the tightest are 11 of 12, 9 of 10 and 3 of 4.
    engines().choose(std::min(c.pickBefore, engines().count() - 1));
    categories().choose(c.category);
    EXPECT_EQ(engines().count(), c.count);
    EXPECT_EQ(engines().selection(), 0);
    EXPECT_EQ(engines().item(0), c.first);
  }
}

TEST_F(Search, XunleiStandsWhereEachCategoryPutsIt) {
  for (int c = 0; c <= 3; ++c) {
    categories().choose(c);
    EXPECT_EQ(engines().item(2), "迅雷") << c;
  }
  categories().choose(4);
  EXPECT_EQ(engines().item(0), "迅雷");
}

// The labels are compared exactly, one blank after the first and two after the second, so trimming
// them would fail here.
TEST_F(Search, LabelsKeepTheirTrailingBlanks) {
  categories().choose(4);
  EXPECT_EQ(engines().item(8), "eNet ");
  categories().choose(7);
  EXPECT_EQ(engines().item(4), "Live  ");
}

TEST_F(Search, ACategoryChangeTouchesNothingElse) {
  box().userTypes("query");
  v.values.searchUrl = "http://before/";
  categories().choose(3);
  EXPECT_EQ(box().text(), "query");
  // setTextCalls counts writes by the program and not typing, so it is still 0 after userTypes.
  EXPECT_EQ(box().setTextCalls, 0);
  EXPECT_EQ(v.values.searchUrl, "http://before/");
  EXPECT_TRUE(view().navigations.empty());
}

// Position -1 means nothing is selected. The handler must then neither clear nor refill the
// engines, so the nine of category 2 stay with item 5 selected.
TEST_F(Search, NoCategoryLeavesTheEngineBoxAsItIs) {
  categories().choose(2);
  engines().choose(5);
  categories().choose(-1);
  EXPECT_EQ(engines().count(), 9);
  EXPECT_EQ(engines().selection(), 5);
}

// Letters and digits are escaped too, not just reserved characters: "a 1" is 3 bytes and becomes
// the 9 characters %61%20%31. The encoded text replaces the box's own text, and savedQuery keeps
// what was typed so that it can be put back.
TEST_F(Search, EncoderTurnsEveryByteIntoPercentHex) {
  struct Case {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"百度", "%E7%99%BE%E5%BA%A6"}, {"a 1", "%61%20%31"}, {"\t", "%09"},
      {"a+b", "%61%2B%62"},           {"€", "%E2%82%AC"},   {"😀", "%F0%9F%98%80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    box().userTypes(c.text);
    search::encodeBoxQuery(v.searchView);
    EXPECT_EQ(box().text(), c.encoded);
    EXPECT_EQ(v.values.savedQuery, c.text);
    // Sizes are in bytes, not characters: "百度" is 6 bytes of UTF-8 and gives 18 characters.
    EXPECT_EQ(box().text().size(), 3 * std::string(c.text).size());
  }
}

// Even with nothing to encode, savedQuery must be overwritten. Otherwise the earlier "first" would
// remain there and could be restored into a box the user had emptied.
TEST_F(Search, EncoderLeavesAnEmptyBoxAloneAndReplacesSavedQueryEveryRun) {
  box().userTypes("first");
  search::encodeBoxQuery(v.searchView);
  EXPECT_EQ(v.values.savedQuery, "first");
  box().userTypes("");
  int writes = box().setTextCalls;
  search::encodeBoxQuery(v.searchView);
  EXPECT_EQ(v.values.savedQuery, "");
  EXPECT_EQ(box().text(), "");
  EXPECT_EQ(box().setTextCalls, writes);
}

// The byte FF never occurs in UTF-8, so it is replaced by U+FFFD, whose bytes are EF BF BD. The
// three-for-one length rule therefore holds only for valid text: 2 bytes here give 12 characters.
TEST_F(Search, InvalidBytesAreEncodedAsTheReplacementCharacter) {
  box().userTypes("a\xFF");
  search::encodeBoxQuery(v.searchView);
  EXPECT_EQ(box().text(), "%61%EF%BF%BD");
}

// These entries must not go through the encoder. Counting writes catches an encode followed by a
// restore, which would leave the same text and pass a check of the text alone.
TEST_F(Search, TypedAndFixedEntriesNeverWriteTheBox) {
  struct Case {
    int category, engine;
  } cases[] = {{0, 0}, {4, 7}, {8, 7}, {0, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.category << "," << c.engine);
    categories().choose(c.category);
    engines().choose(c.engine);
    box().userTypes("x y");
    int writes = box().setTextCalls;
    search::onSearchButtonClicked(v.searchView);
    EXPECT_EQ(box().setTextCalls, writes);
    EXPECT_EQ(box().text(), "x y");
  }
}

// The button handler encodes the box, builds the URL from the encoded text, then puts the saved
// text back. The second press, with an empty box, shows that the query of the first is not brought
// back.
TEST_F(Search, EncodedEntriesRestoreTheUsersText) {
  categories().choose(0);
  engines().choose(9);  // Live
  box().userTypes("中 文");
  search::onSearchButtonClicked(v.searchView);
  EXPECT_EQ(v.values.searchUrl, "http://www.bing.com/results.aspx?q=%E4%B8%AD%20%E6%96%87");
  EXPECT_EQ(box().text(), "中 文");
  EXPECT_EQ(v.values.savedQuery, "中 文");

  box().userTypes("");
  search::onSearchButtonClicked(v.searchView);
  EXPECT_EQ(v.values.searchUrl, "http://www.bing.com/results.aspx?q=");
  EXPECT_EQ(box().text(), "");
}

TEST_F(Search, AnEmptyBoxIsSearchedLikeAnyText) {
  box().userTypes("");
  search::onSearchButtonClicked(v.searchView);
  EXPECT_EQ(view().navigations.back(), "http://www.baidu.com/s?cl=3&wd=");
}

// This entry has a fixed address. The text "&#?" would visibly change the URL if any of it were
// appended.
TEST_F(Search, HandianIgnoresTheBox) {
  categories().choose(8);
  engines().choose(7);
  for (const char* text : {"", "anything", "&#?"}) {
    box().userTypes(text);
    search::onSearchButtonClicked(v.searchView);
    EXPECT_EQ(view().navigations.back(), "http://www.zdic.net/") << text;
  }
}

// Without a matching entry searchUrl is left as it was, yet the view is still sent to it. After
// the search for "q", pressing with engine -1 and "other" in the box repeats the "q" address.
TEST_F(Search, NoEntryAtThePositionsSendsTheViewToThePreviousUrl) {
  engines().choose(-1);
  search::onSearchButtonClicked(v.searchView);
  // An assertion that stops the test, since calling back() on an empty list is undefined.
  ASSERT_EQ(view().navigations.size(), 1u);
  EXPECT_EQ(view().navigations.back(), "") << "before the first search: the empty address";

  engines().choose(0);
  box().userTypes("q");
  search::onSearchButtonClicked(v.searchView);
  engines().choose(-1);
  box().userTypes("other");
  search::onSearchButtonClicked(v.searchView);
  EXPECT_EQ(v.values.searchUrl, "http://www.baidu.com/s?cl=3&wd=q");
  EXPECT_EQ(view().navigations.back(), "http://www.baidu.com/s?cl=3&wd=q");
}

// The query is read from the box at each press and not remembered. This entry appends it
// unencoded, so an address in the box ends up whole inside the new one.
TEST_F(Search, ASecondPressSearchesWhatTheBoxThenHolds) {
  box().userTypes("q");
  search::onSearchButtonClicked(v.searchView);
  box().setText("http://www.baidu.com/s?cl=3&wd=q");  // the result page's address arrives
  search::onSearchButtonClicked(v.searchView);
  EXPECT_EQ(view().navigations.back(),
            "http://www.baidu.com/s?cl=3&wd=http://www.baidu.com/s?cl=3&wd=q");
}

// An accepted host may carry a port or be a bracketed IPv6 address. Characters such as / ? # and @
// are refused because they would end or shift the host part of a URL. Ports 0 and 65536 lie just
// outside the usable range of 1 to 65535, and a colon needs a number after it.
TEST(SearchHosts, PlainHostsAreAcceptedAndAnythingElseRefused) {
  struct Case {
    const char* host;
    bool plain;
  } cases[] = {
      {"www.baidu.com", true}, {"127.0.0.1:8080", true}, {"localhost", true},
      {"[::1]:80", true},      {"[::1]", true},          {"", false},
      {"a/b", false},          {"a b", false},           {"a?x", false},
      {"a#x", false},          {"user@host", false},     {"host:", false},
      {"host:0", false},       {"host:65536", false},    {"host:80x", false},
      {".host", false},        {"-host", false},         {"[::1", false},
      {"百度.com", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(search::isPlainHost(c.host), c.plain) << c.host;
  }
}

// Blanks around role and host are dropped, both line endings work, and the last line needs none. A
// line with an unknown role, a refused host, no equals sign, or nothing on one side of it is
// skipped without stopping the lines after it.
TEST(SearchHosts, SettingsLinesOverrideKnownRolesOnly) {
  search::Hosts hosts = search::defaultHosts();
  search::applyHostSettings(hosts,
                            "# test hosts\r\n"
                            "百度 web search = 127.0.0.1:8080\r\n"
                            "  Live search=127.0.0.2  \n"
                            "No such role = 127.0.0.3\n"
                            "雅虎 China search = evil.example/path\n"
                            "搜狗 web search\n"
                            "Google China web = \n"
                            "=127.0.0.4\n"
                            "汉典 site = 127.0.0.5:81");
  EXPECT_EQ(search::hostFor(hosts, "百度 web search"), "127.0.0.1:8080");
  EXPECT_EQ(search::hostFor(hosts, "Live search"), "127.0.0.2");
  EXPECT_EQ(search::hostFor(hosts, "汉典 site"), "127.0.0.5:81");
  EXPECT_EQ(search::hostFor(hosts, "雅虎 China search"), "search.yahoo.com");
  EXPECT_EQ(search::hostFor(hosts, "搜狗 web search"), "www.sogou.com");
  EXPECT_EQ(search::hostFor(hosts, "Google China web"), "www.google.com.hk");
  EXPECT_EQ(hosts.count("No such role"), 0u);
  // Settings may replace hosts but never add roles, so the size stays that of the role list.
  EXPECT_EQ(hosts.size(), search::hostRoles().size());
}

TEST(SearchHosts, AByteOrderMarkIsSkippedAndACommentEndsAnyLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* baidu;
    const char* live;
  } cases[] = {
      {"BOM before the first line", "\xEF\xBB\xBF百度 web search = 127.0.0.1:8080\r\n",
       "127.0.0.1:8080", "www.bing.com"},
      {"BOM before a comment line", "\xEF\xBB\xBF# hosts\r\nLive search = 127.0.0.2\r\n",
       "www.baidu.com", "127.0.0.2"},
      {"comment after the host", "百度 web search = 127.0.0.1:8080 # test\r\n", "127.0.0.1:8080",
       "www.bing.com"},
      {"comment right after the host", "百度 web search = 127.0.0.1:8080#test\n", "127.0.0.1:8080",
       "www.bing.com"},
      {"commented line", "  # 百度 web search = 127.0.0.9\n", "www.baidu.com", "www.bing.com"},
      {"comment inside the role", "百度 web # search = 127.0.0.9\n", "www.baidu.com",
       "www.bing.com"},
      {"comment before the host", "百度 web search = # 127.0.0.9\n", "www.baidu.com",
       "www.bing.com"},
      {"a BOM further on is part of the text", "# x\n\xEF\xBB\xBF百度 web search = 127.0.0.9\n",
       "www.baidu.com", "www.bing.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    search::Hosts hosts = search::defaultHosts();
    search::applyHostSettings(hosts, c.text);
    EXPECT_EQ(search::hostFor(hosts, "百度 web search"), c.baidu);
    EXPECT_EQ(search::hostFor(hosts, "Live search"), c.live);
  }
}

// Guards the link between two tables: a role added to the catalogue needs a default host that
// itself passes isPlainHost.
TEST(SearchHosts, EveryRoleOfTheCatalogueHasADefault) {
  for (const auto& category : search::searchCatalogue) {
    for (const auto& entry : category.entries) {
      // An entry with an empty role has no host to look up.
      if (entry.role.empty()) continue;
      EXPECT_FALSE(search::hostFor(search::defaultHosts(), entry.role).empty()) << entry.role;
      EXPECT_TRUE(search::isPlainHost(search::hostFor(search::defaultHosts(), entry.role)));
    }
  }
}

TEST(SearchHosts, TheProgramFoldersFileIsReadInEitherEncodingAndABadFileChangesNothing) {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("zelmora-search-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* what;
    // A std::string with an explicit length is needed because the binary case begins with a zero
    // byte, which would end a C string at once.
    std::string bytes;
    const char* expectedBaidu;
  } cases[] = {
      {"UTF-8", "百度 web search = 127.0.0.1:9\n", "127.0.0.1:9"},
      {"UTF-8 with a BOM and a comment", "\xEF\xBB\xBF百度 web search = 127.0.0.1:11 # 本机\r\n",
       "127.0.0.1:11"},
      // "百度 web search" in GBK bytes.
      {"GBK", "\xB0\xD9\xB6\xC8 web search = 127.0.0.1:10\r\n", "127.0.0.1:10"},
      {"binary", std::string("\x00\xFF\xFE\x81=\n\n", 7), "www.baidu.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // setUpSearch reads it. Opening it also empties the file of the previous case, and binary mode
    // keeps the bytes and line endings as given.
    std::ofstream(dir / "search-hosts.txt", std::ios::binary) << c.bytes;
    // A new toolkit and Viewer for each case, so the default expected after the binary file cannot
    // be confused with a host loaded earlier.
    fake::Toolkit tk;
    tk.filesFake.programDir = dir.string();
    Viewer v(tk);
    search::setUpSearch(v.searchView);
    EXPECT_EQ(search::hostFor(v.searchHosts, "百度 web search"), c.expectedBaidu);
  }
  // The file has to go first, since a folder cannot be created under a name still in use.
  fs::remove(dir / "search-hosts.txt");
  fs::create_directory(dir / "search-hosts.txt");  // a folder where the file should be
  fake::Toolkit tk;
  tk.filesFake.programDir = dir.string();
  Viewer v(tk);
  // Setup must complete although the path exists and cannot be read as a file, leaving the default
  // hosts in place.
  search::setUpSearch(v.searchView);
  EXPECT_EQ(search::hostFor(v.searchHosts, "百度 web search"), "www.baidu.com");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zelmora
