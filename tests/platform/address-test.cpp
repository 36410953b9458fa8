/*
 * Checks the functions that turn text typed into an address bar into something to open, and turn
 * an address back into text to show. Each test holds a table of inputs with the exact result
 * wanted and runs the same call over it, naming the row through SCOPED_TRACE. The path tests share
 * one set of drives. The tables taken together form the contract: scheme test, drive mapping,
 * escaping, decoding for display, length limits, and the choice between address, host and search
 * words.
 */
#include "platform/address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmora::platform {
namespace {

// The roots cover the awkward joins. C is the bare root, so joining must not give "//etc"; D and E
// have no final slash, so one must be added; E holds a blank that toUri must escape. Q is absent
// on purpose: rows below use it as the letter without a drive.
const std::vector<Drive> kDrives = {{'C', "/"}, {'D', "/home/u"}, {'E', "/media/u/USB Stick"}};

TEST(Address, HasUrlScheme) {
  struct Row {
    const char* address;
    bool schemed;
  };
  // A scheme must start with an ASCII letter and be longer than one letter, otherwise "C:\\x"
  // would read as scheme "C". A blank, a slash or a Chinese character before the colon also rules
  // it out, so "/opt/a:b" stays a path.
  const std::vector<Row> rows = {
      {"http://127.0.0.1/", true},
      {"HTTPS://x", true},
      {"about:blank", true},
      {"file:///opt/a.swf", true},
      {"view-source:http://x", true},
      {"a+b.c-d:x", true},
      {"C:\\x", false},
      {"c:", false},
      {"D:", false},
      {"\\动画.swf", false},
      {"/opt/a:b", false},
      {"1http://x", false},
      {"", false},
      {":x", false},
      {"my file:x", false},
      {"动画:x", false},
      {"x", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.address);
    EXPECT_EQ(hasUrlScheme(r.address), r.schemed);
  }
}

TEST(Address, LocalPath) {
  struct Row {
    const char* address;
    const char* path;
  };
  // A drive alone becomes its root with a final slash, and "D:a" is read from the drive's root
  // because a drive has no current folder here. With an unknown letter only the backslashes turn:
  // "Q:\\x" gives "Q:/x". Paths without a drive keep their Chinese text byte for byte.
  const std::vector<Row> rows = {
      {"C:\\", "/"},
      {"C:", "/"},
      {"C:\\etc\\hosts", "/etc/hosts"},
      {"c:\\etc", "/etc"},
      {"D:\\", "/home/u/"},
      {"D:\\a\\b", "/home/u/a/b"},
      {"D:a", "/home/u/a"},
      {"E:\\song.mp3", "/media/u/USB Stick/song.mp3"},
      {"Q:\\x", "Q:/x"},
      {"/opt/t\\动画.swf", "/opt/t/动画.swf"},
      {"/opt/t\\文件夹\\动画.swf", "/opt/t/文件夹/动画.swf"},
      {"/opt/t动画.swf", "/opt/t动画.swf"},
      {"", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.address);
    EXPECT_EQ(localPath(r.address, kDrives), r.path);
  }
}

TEST(Address, DrivePathOfAWindowsAbsoluteName) {
  struct Row {
    const char* name;
    const char* path;
  };
  // Unlike localPath, an empty answer means "not a drive's name", so a caller can tell a mapped
  // name from a plain one. It is stricter too: "D:a.xml" is refused here, while localPath accepts
  // "D:a". One leading slash before the letter is allowed, two are not.
  const std::vector<Row> rows = {
      {"D:\\课程\\a.xml", "/home/u/课程/a.xml"},
      {"d:/课程/a.xml", "/home/u/课程/a.xml"},
      {"/D:/课程/a.xml", "/home/u/课程/a.xml"},
      {"/d:\\课程/a.xml", "/home/u/课程/a.xml"},
      {"D:", "/home/u/"},
      {"/D:/", "/home/u/"},
      {"C:\\etc\\hosts", "/etc/hosts"},
      {"/e:/song.mp3", "/media/u/USB Stick/song.mp3"},
      // Not a drive's name: a letter no drive has, drive-relative, a longer scheme, a path.
      {"Q:\\x", ""},
      {"/Q:/x", ""},
      {"D:a.xml", ""},
      {"//D:/a", ""},
      {"DD:/a", ""},
      {"/opt/D:/a", ""},
      {"/课:/a", ""},
      {"1:/a", ""},
      {"/", ""},
      {"", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(drivePath(r.name, kDrives), r.path);
  }
}

TEST(Address, ToUri) {
  struct Row {
    const char* address;
    const char* uri;
  };
  // An address with a scheme passes untouched, even with a blank in it. A path is escaped byte by
  // byte, so the two bytes B6 AF, which are not UTF-8, still become %B6%AF. "#", "?" and "%" must
  // be escaped in a path, or they would start a fragment, a query or an escape.
  const std::vector<Row> rows = {
      {"http://127.0.0.1:8000/a b", "http://127.0.0.1:8000/a b"},
      {"about:blank", "about:blank"},
      {"C:\\", "file:///"},
      {"/opt/t\\动画.swf", "file:///opt/t/%E5%8A%A8%E7%94%BB.swf"},
      {"E:\\a#b?c%d.mp3", "file:///media/u/USB%20Stick/a%23b%3Fc%25d.mp3"},
      {"/x/a[1]\"q\".html", "file:///x/a%5B1%5D%22q%22.html"},
      {"/x/a;b=c&d.html", "file:///x/a;b=c&d.html"},
      {"/x/\xB6\xAF.swf", "file:///x/%B6%AF.swf"},
      {"/x/a\nb", "file:///x/a%0Ab"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.address);
    EXPECT_EQ(toUri(r.address, kDrives), r.uri);
  }
}

TEST(Address, DisplayAddress) {
  struct Row {
    const char* uri;
    const char* shown;
  };
  // Decoding must not change what the address means. Escapes of reserved marks stay, since %26
  // shown as "&" would split a query value. Broken UTF-8 and control characters stay as well. A
  // blank is decoded between other characters but kept as %20 at the end, where nobody would see
  // it: "a%20%20b%20" shows as "a  b%20".
  const std::vector<Row> rows = {
      {"file:///opt/t/%E5%8A%A8.swf", "file:///opt/t/动.swf"},
      {"file:///opt/t/%e5%8a%a8%E7%94%BB.swf", "file:///opt/t/动画.swf"},
      {"http://x/s?q=%E7%99%BE%E5%BA%A6&a=1", "http://x/s?q=百度&a=1"},
      {"file:///a%20b", "file:///a b"},
      {"file:///opt/Zelmora%20%E6%95%99%E7%A8%8B/", "file:///opt/Zelmora 教程/"},
      {"file:///a%20%20b%20", "file:///a  b%20"},
      {"file:///a%20", "file:///a%20"},
      {"http://x/s?q=a%20b&c=%20", "http://x/s?q=a b&c=%20"},
      {"file:///a%2Fb", "file:///a%2Fb"},
      {"file:///a%25b", "file:///a%25b"},
      {"file:///a%41b", "file:///aAb"},
      {"http://x/s?q=a%26b%3Dc", "http://x/s?q=a%26b%3Dc"},
      {"http://x/s?q=%3B%2B%3A%40%21%24%27%28%29%2A%2C",
       "http://x/s?q=%3B%2B%3A%40%21%24%27%28%29%2A%2C"},
      {"http://x/%23frag%3F", "http://x/%23frag%3F"},
      {"file:///x/%B6%AF.swf", "file:///x/%B6%AF.swf"},
      {"file:///x/%E5%8A", "file:///x/%E5%8A"},
      {"file:///x/%E5%8A%41", "file:///x/%E5%8AA"},
      {"file:///x/%00%0A%7F", "file:///x/%00%0A%7F"},
      {"file:///x/%C2%85", "file:///x/%C2%85"},
      {"file:///x/%E2%80%AEfdp.exe", "file:///x/%E2%80%AEfdp.exe"},
      // Spaces and marks people cannot see stay encoded; the visible neighbours of the last of
      // them decode.
      {"file:///x/a%E2%80%AFb", "file:///x/a%E2%80%AFb"},  // narrow no-break space
      {"file:///x/a%C2%A0b", "file:///x/a%C2%A0b"},        // no-break space
      {"file:///x/a%E3%80%80b", "file:///x/a%E3%80%80b"},  // ideographic space
      {"file:///x/a%E2%81%A0b", "file:///x/a%E2%81%A0b"},  // word joiner
      {"file:///x/a%E2%80%B0b", "file:///x/a‰b"},
      {"file:///x/%", "file:///x/%"},
      {"file:///x/%4", "file:///x/%4"},
      {"file:///x/%zz", "file:///x/%zz"},
      {"", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.uri);
    EXPECT_EQ(displayAddress(r.uri), r.shown);
  }
}

TEST(Address, ShownAddressKeepsABoundedPrefix) {
  const std::string head = "http://x/#";
  const std::string longTail(100'000, 'a');
  struct Row {
    const char* what;
    std::string uri;
    std::string shown;
  };
  // head plus fill is one byte short of the limit. Dropping characters from fill widens the gap:
  // substr(1) leaves two bytes, substr(3) leaves four. In the last row "%E5" takes three of those
  // four, "%8A" no longer fits, and the incomplete character stays escaped.
  const std::string fill(kLongestShownAddress - head.size() - 1, 'b');
  const std::vector<Row> rows = {
      {"short: as displayAddress", "file:///x/%E5%8A%A8.swf", "file:///x/动.swf"},
      {"exactly the longest", head + std::string(kLongestShownAddress - head.size(), 'c'),
       head + std::string(kLongestShownAddress - head.size(), 'c')},
      {"long: its first bytes", head + longTail,
       head + longTail.substr(0, kLongestShownAddress - head.size())},
      {"an escape at the cut is left out whole", head + fill + "%41%42", head + fill},
      {"an escape one byte before the cut", head + fill.substr(1) + "%41%42",
       head + fill.substr(1)},
      {"a raw character at the cut is left out whole", head + fill + "动动", head + fill},
      {"an escaped character at the cut stays escaped",
       head + fill.substr(3) + "%E5%8A%A8" + longTail, head + fill.substr(3) + "%E5"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string shown = shownAddress(r.uri);
    EXPECT_LE(shown.size(), kLongestShownAddress);
    EXPECT_EQ(shown, r.shown);
  }
}

TEST(Address, EngineLengthCountsWhatTheEngineMayEscapeThrice) {
  struct Row {
    const char* what;
    std::string uri;
    std::size_t length;
  };
  const std::vector<Row> rows = {
      {"plain", "http://a.b/c?d=e&f#g", 20},
      {"escapes already made", "file:///x/%E5%8A%A8", 19},
      {"a blank", "http://a/b c", 14},
      {"a raw character (three bytes)", "http://a/动", 9 + 9},
      {"marks the engine escapes", "http://a/<>\"{}|^`\\", 9 + 9 * 3},
      {"a control and a tab", "http://a/\x01\t", 9 + 6},
      {"every mark it keeps", "-._~!$&'()*+,;=:@/?#[]%", 23},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(engineLength(r.uri), r.length);
  }
}

TEST(Address, ClassifyTyped) {
  struct Row {
    const char* text;
    TypedKind kind;
  };
  using enum TypedKind;
  const std::vector<Row> rows = {
      // Opened as typed: nothing, paths, drives, schemed addresses.
      {"", Address},
      {"   ", Address},
      {"/opt/t/动画.swf", Address},
      {"\\动画.swf", Address},
      {"C:\\", Address},
      {"d:", Address},
      {"D:a\\b", Address},
      {"http://127.0.0.1/", Address},
      {"about:blank", Address},
      {"file:///etc", Address},
      {"mailto:a@b.c", Address},
      {"view-source:http://x.y", Address},
      // Hosts: dotted names, addresses, ports, paths.
      {"www.example.com", Host},
      {"example.com", Host},
      {" www.example.com ", Host},
      {"127.0.0.1", Host},
      {"127.0.0.1:8080/a", Host},
      {"127.0.0.1:8080", Host},
      {"www.example.com:8080", Host},
      {"localhost", Host},
      {"localhost:8000/x?y=1", Host},
      {"example.com/a/b?q=中文#top", Host},
      {"例子.中国", Host},
      {"a-b.example.org", Host},
      // Words: blanks, single words, numbers, malformed hosts.
      {"小猫 cat", Words},
      {"小猫", Words},
      {"cat", Words},
      {"  spaced  ", Words},
      {"1.5", Words},
      {"3.14159", Words},
      {"256.1.1.1", Words},
      {"1.2.3", Words},
      {"127.0.0.1:99999", Words},
      {"127.0.0.1:port", Words},
      {"www.example.com/a b", Words},
      {"-bad.example.com", Words},
      {"example..com", Words},
      {"user@example.com", Words},
      {"example.com.", Words},
      {".com", Words},
      {"how to use example.com", Words},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string("\"") + r.text + "\"");
    // The callback denies that any file exists, so the text alone decides the kind.
    EXPECT_EQ(classifyTyped(r.text, [](const std::string&) { return false; }), r.kind);
  }
}

TEST(Address, ClassifyTypedLetsAnExistingFileWin) {
  // The file that a schemeless text would open is asked about, as the view would open it.
  std::vector<std::string> asked;
  auto existing = [&asked](const std::string& path) {
    asked.push_back(path);
    return path == "/readme.txt" || path == "/home/u/小猫 cat";
  };
  // By its shape "readme.txt" is a host, as "other.txt" below shows; the existing file overrides
  // that. The path asked about is rooted at "/" with backslashes turned.
  EXPECT_EQ(classifyTyped("readme.txt", existing), TypedKind::Address);
  EXPECT_EQ(asked.back(), "/readme.txt");
  EXPECT_EQ(classifyTyped("home\\u\\小猫 cat", existing), TypedKind::Address);
  EXPECT_EQ(asked.back(), "/home/u/小猫 cat");
  EXPECT_EQ(classifyTyped("other.txt", existing), TypedKind::Host);
  EXPECT_EQ(classifyTyped("小猫 cat", existing), TypedKind::Words);
}

TEST(Address, HostAddress) {
  EXPECT_EQ(hostAddress("127.0.0.1:8080/a"), "http://127.0.0.1:8080/a");
  EXPECT_EQ(hostAddress("  www.example.com\t"), "http://www.example.com");
}

}  // namespace
}  // namespace zelmora::platform
