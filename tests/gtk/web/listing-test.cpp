// Our folder listing: kinds, order in the user's collation, escaping, unreadable folders.

#include "platform/gtk/web/listing.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zelmora::gtk::web {
namespace {

std::vector<std::string> names(const std::vector<FolderEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// Sets LC_COLLATE for one test and puts the old one back.
class Collation {
 public:
  // A null locale only queries the current one. A later setlocale may overwrite the string it
  // returns, so it is copied into old_ before the body makes that call.
  explicit Collation(const char* locale) : old_(std::setlocale(LC_COLLATE, nullptr)) {
    ok_ = std::setlocale(LC_COLLATE, locale) != nullptr;
  }
  // LC_COLLATE belongs to the whole process, so without this later tests would sort by this test's
  // locale.
  ~Collation() { std::setlocale(LC_COLLATE, old_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

TEST(Listing, FoldersFirstThenFilesEachByTheLocalesCollation) {
  // sortEntries works in place, so each block takes a fresh copy in this mixed order, not a list
  // already sorted by the other block.
  auto entries = [] {
    return std::vector<FolderEntry>{
        {"中.txt", EntryKind::Other},    {"北", EntryKind::Folder},   {"阿.html", EntryKind::Page},
        {"猫.url", EntryKind::Shortcut}, {"中", EntryKind::Folder},   {"b.txt", EntryKind::Other},
        {"阿", EntryKind::Folder},       {"A.txt", EntryKind::Other}, {"北.swf", EntryKind::Movie},
    };
  };
  {
    Collation c("C.UTF-8");
    ASSERT_TRUE(c.ok());
    auto e = entries();
    sortEntries(e);
    // Code point order: 中 U+4E2D, 北 U+5317, 猫 U+732B, 阿 U+963F.
    EXPECT_EQ(names(e), (std::vector<std::string>{"中", "北", "阿", "A.txt", "b.txt", "中.txt",
                                                  "北.swf", "猫.url", "阿.html"}));
  }
  {
    Collation c("zh_CN.UTF-8");
    ASSERT_TRUE(c.ok())
        << "the zh_CN.UTF-8 locale is missing: tools/setup.d/10-locales.sh makes it";
    auto e = entries();
    sortEntries(e);
    // Pinyin: a (阿), bei (北), mao (猫), zhong (中); glibc's zh_CN puts Latin letters after.
    EXPECT_EQ(names(e), (std::vector<std::string>{"阿", "北", "中", "阿.html", "北.swf", "猫.url",
                                                  "中.txt", "A.txt", "b.txt"}));
  }
}

TEST(Listing, EveryNameIsTextAndEveryLinkAFileUri) {
  const std::vector<FolderEntry> entries = {
      {"<img src=x onerror=alert(1)>.html", EntryKind::Page},
      {"a\"b'c&d.url", EntryKind::Shortcut},
      {"</a><script>x()</script>", EntryKind::Other},
      {std::string("\xff\xfe bad bytes"), EntryKind::Other},
      {std::string("\xBF\xCE\xB3\xCC.html"), EntryKind::Page},  // 课程.html in GBK
  };
  const std::string html = listingHtml("/tmp/<文件夹>", entries, "");
  // Absence alone would also pass for a page that lost the names, so the escaped forms are looked
  // for as well.
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("</a><script"), std::string::npos);
  EXPECT_NE(html.find("&lt;/a&gt;&lt;script&gt;x()&lt;/script&gt;"), std::string::npos);
  EXPECT_EQ(html.find("<文件夹>"), std::string::npos);
  EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;.html"), std::string::npos);
  EXPECT_NE(html.find("a&quot;b&apos;c&amp;d.url"), std::string::npos);
  // The link percent-encodes the UTF-8 bytes of path and name: < becomes %3C and a space %20,
  // while the slashes, =, ( and ) stay as they are.
  EXPECT_NE(html.find("href=\"file:///tmp/%3C%E6%96%87%E4%BB%B6%E5%A4%B9%3E/"
                      "%3Cimg%20src=x%20onerror=alert(1)%3E.html\""),
            std::string::npos)
      << html;
  // Bytes that are not UTF-8 are shown as replacement characters, linked by their bytes.
  EXPECT_NE(html.find("%FF%FE%20bad%20bytes"), std::string::npos);
  // One U+FFFD, the bytes EF BF BD, stands for each bad byte, so \xff\xfe gives two.
  EXPECT_NE(html.find("\xEF\xBF\xBD\xEF\xBF\xBD bad bytes</a>"), std::string::npos);
  // A GBK name (a zip from Chinese Windows) is shown decoded, linked by its bytes.
  EXPECT_NE(html.find("href=\"file:///tmp/%3C%E6%96%87%E4%BB%B6%E5%A4%B9%3E/%BF%CE%B3%CC.html\">"
                      "课程.html</a>"),
            std::string::npos)
      << html;
  EXPECT_TRUE(g_utf8_validate(html.data(), static_cast<gssize>(html.size()), nullptr));
  // Chinese captions; the page runs no script at all.
  EXPECT_NE(html.find(">名称<"), std::string::npos);
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
}

TEST(Listing, ReadsAFolderAndSaysWhenItCannot) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "zelmora-listing-test";
  // A failed ASSERT returns before the cleanup at the end, and create_symlink throws if its path
  // already exists, so leftovers are cleared first.
  fs::remove_all(dir);
  fs::create_directories(dir / "子目录");
  std::ofstream(dir / "说明.txt") << "12345";
  std::ofstream(dir / "链接.url") << "[InternetShortcut]\r\nURL=http://127.0.0.1/\r\n";
  // A symlink can be made without its target. This dangling one must still be listed, as Other,
  // and must not make readFolder fail.
  fs::create_symlink(dir / "没有", dir / "断了的链接");
  fs::create_symlink(dir / "子目录", dir / "指向子目录");
  // Dot-files and dot-folders are not listed.
  std::ofstream(dir / ".hidden") << "secret";
  fs::create_directories(dir / ".git");

  std::vector<FolderEntry> entries;
  std::string error;
  ASSERT_TRUE(readFolder(dir.string(), entries, error)) << error;
  // Among the folders 子 U+5B50 comes before 指 U+6307; among the rest the order is 断 U+65AD, 说
  // U+8BF4, 链 U+94FE.
  sortEntries(entries);
  readDetails(dir.string(), entries);
  // Code point order (the test runs in the C locale's collation).
  ASSERT_EQ(names(entries), (std::vector<std::string>{"子目录", "指向子目录", "断了的链接",
                                                      "说明.txt", "链接.url"}))
      << "folders (a link to one too) first, no dot-files";
  EXPECT_EQ(entries[1].kind, EntryKind::Folder);
  // A folder carries -1 instead of a size, even when it is reached through a link.
  EXPECT_EQ(entries[1].size, -1);
  EXPECT_EQ(entries[0].kind, EntryKind::Folder);
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    if (e.name == "说明.txt") {
      EXPECT_EQ(e.size, 5);
    }
    if (e.name == "链接.url") {
      EXPECT_EQ(e.kind, EntryKind::Shortcut);
    }
    if (e.name == "断了的链接") {
      EXPECT_EQ(e.kind, EntryKind::Other);
    }
  }
  const std::string page = folderListingHtml(dir.string());
  EXPECT_NE(page.find(">子目录</a>"), std::string::npos);
  // Sizes are shown in whole KB, rounded up: the 5 bytes of 说明.txt read as 1 KB, and the unit 字节
  // must not appear.
  EXPECT_NE(page.find(">1 KB<"), std::string::npos);
  // This searches the whole page, so a style rule such as overflow: hidden would fail it too.
  EXPECT_EQ(page.find("hidden"), std::string::npos);
  EXPECT_EQ(page.find(".git"), std::string::npos);
  EXPECT_EQ(page.find("字节"), std::string::npos);

  const std::string missing = (dir / "不存在").string();
  EXPECT_FALSE(readFolder(missing, entries, error));
  EXPECT_FALSE(error.empty());
  const std::string unreadable = folderListingHtml(missing);
  EXPECT_NE(unreadable.find("无法读取此文件夹"), std::string::npos);
  EXPECT_EQ(unreadable.find("<table"), std::string::npos);
  fs::remove_all(dir);
}

TEST(Listing, AHugeFolderListsItsFirstNamesAndCountsTheRest) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "zelmora-listing-huge";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::size_t files = kListedEntries + 500;
  for (std::size_t i = 0; i < files; ++i) {
    char name[32];
    // Zero padding makes name order equal number order; without it f10 would sort before f2.
    std::snprintf(name, sizeof name, "f%05zu.txt", i);
    std::ofstream(dir / name) << "x";
  }
  // By name alone this folder would sort after all the files and be cut off, so finding it shows
  // that folders are put first before the limit applies.
  fs::create_directories(dir / "zz-folder");
  Collation c("C.UTF-8");
  ASSERT_TRUE(c.ok());
  const std::string page = folderListingHtml(dir.string());
  // The folder first, then the files in order up to the limit, and the count of the rest.
  EXPECT_NE(page.find(">zz-folder</a>"), std::string::npos);
  EXPECT_NE(page.find(">f00000.txt</a>"), std::string::npos);
  char last[32];
  // The folder takes one of the 1,000 rows, which leaves 999 for files: f00000 to f00998. So
  // kListedEntries - 2 is the last one shown and kListedEntries - 1, f00999, the first one left
  // out.
  std::snprintf(last, sizeof last, ">f%05zu.txt</a>", kListedEntries - 2);
  EXPECT_NE(page.find(last), std::string::npos);
  std::snprintf(last, sizeof last, ">f%05zu.txt</a>", kListedEntries - 1);
  EXPECT_EQ(page.find(last), std::string::npos);
  std::size_t rows = 0;
  // Searching on from at + 1 keeps the same row from being found again. Only rows that open with a
  // td are counted, not one that opens with a th.
  for (std::size_t at = page.find("<tr><td"); at != std::string::npos;
       at = page.find("<tr><td", at + 1))
    ++rows;
  EXPECT_EQ(rows, kListedEntries);
  // The sentence has its numbers written out: 1,000 + 500 files and one folder make 1,501, less
  // 1,000 listed leaves 501. Changing the limit stops the build here until they are updated.
  static_assert(kListedEntries == 1000, "the count line below is written for 1,000");
  EXPECT_NE(page.find("此文件夹共有 1,501 项，这里列出前 1,000 项，其余 501 项未列出。"),
            std::string::npos);
  fs::remove_all(dir);
}

TEST(Listing, AnEmptyFolderSaysSo) {
  const std::string html = listingHtml("/tmp/空", {}, "");
  EXPECT_NE(html.find("（空文件夹）"), std::string::npos);
}

}  // namespace
}  // namespace zelmora::gtk::web
