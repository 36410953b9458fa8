/*
 * Checks the rules behind a folder listing: the kind a file name gives, the size text shown for a
 * file, and the order of the entries. The first two are plain tables of input and result. The
 * ordering test supplies its own key function, so its outcome does not depend on the collation of
 * the machine it runs on.
 */
#include "webview/listing-model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmora::webview {
namespace {

// The last extension decides, in either case, and it needs a name before it: ".url" and "url" are
// Other, and so is "a.url.txt".
TEST(ListingModel, KindOfFileName) {
  struct Case {
    const char* name;
    EntryKind kind;
  } cases[] = {
      {"链接.url", EntryKind::Shortcut}, {"A.URL", EntryKind::Shortcut},
      {"动画.swf", EntryKind::Movie},    {"x.SWF", EntryKind::Movie},
      {"页.html", EntryKind::Page},      {"页.HTM", EntryKind::Page},
      {"a.mht", EntryKind::Page},        {"图.png", EntryKind::Picture},
      {"p.JPEG", EntryKind::Picture},    {"g.gif", EntryKind::Picture},
      {"说明.txt", EntryKind::Other},    {".url", EntryKind::Other},
      {"url", EntryKind::Other},         {"a.url.txt", EntryKind::Other},
      {"swf", EntryKind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kindOfFileName(c.name), c.kind);
  }
}

// Sizes are rounded up to whole KB with commas between thousands, so a file with content does not
// show as 0 KB: 1025 bytes give 2 KB, and 5,000,000,000 / 1024 = 4,882,812.5 gives 4,882,813 KB. A
// negative size gives no text.
TEST(ListingModel, OneSizeStyleForEveryFile) {
  struct Case {
    long long bytes;
    const char* shown;
  } cases[] = {
      {-1, ""},       {0, "0 KB"},           {1, "1 KB"},
      {512, "1 KB"},  {1024, "1 KB"},        {1025, "2 KB"},
      {2867, "3 KB"}, {1048576, "1,024 KB"}, {5000000000LL, "4,882,813 KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(sizeText(c.bytes), c.shown);
  }
}

TEST(ListingModel, FoldersFirstThenByKeyThenByTheBytesOfTheName) {
  // Keys as a collation might give them: case and width folded, so different names tie.
  const auto keyOf = [](const std::string& name) {
    std::string key;
    // Only ASCII capitals are folded, 'A' (65) becoming 'a' (97); the bytes of multi-byte
    // characters pass through unchanged.
    for (char c : name) key += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    const std::string fullwidthA = "\xEF\xBD\x81";  // ａ
    // compare() stops at the end of a shorter key, so a one-letter name such as "z" is handled
    // without a length check.
    if (key.compare(0, fullwidthA.size(), fullwidthA) == 0)
      key = "a" + key.substr(fullwidthA.size());
    return key;
  };
  // Three names share the key "a.txt". Their first bytes, 0x41, 0x61 and 0xEF, then settle the
  // order: A, a, ａ. The folders would come last by key, which shows that kind is compared before
  // it.
  const std::vector<FolderEntry> folder = {
      {"b.swf", EntryKind::Movie},
      {"B.swf", EntryKind::Movie},
      {"\xEF\xBD\x81.txt", EntryKind::Other},
      {"a.txt", EntryKind::Other},
      {"A.txt", EntryKind::Other},
      {"z", EntryKind::Folder},
      {"Y", EntryKind::Folder},
      {"c.html", EntryKind::Page},
  };
  struct Case {
    const char* name;
    std::size_t keep;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"all",
       static_cast<std::size_t>(-1),
       {"Y", "z", "A.txt", "a.txt", "\xEF\xBD\x81.txt", "B.swf", "b.swf", "c.html"}},
      {"the first three", 3, {"Y", "z", "A.txt"}},
      {"none", 0, {}},
      {"more than there are",
       100,
       {"Y", "z", "A.txt", "a.txt", "\xEF\xBD\x81.txt", "B.swf", "b.swf", "c.html"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // orderEntries reorders and shortens the vector it is given, so each case starts from a fresh
    // copy.
    std::vector<FolderEntry> entries = folder;
    orderEntries(entries, keyOf, c.keep);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, c.order);
  }
}

}  // namespace
}  // namespace zelmora::webview
