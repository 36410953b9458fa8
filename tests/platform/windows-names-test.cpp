/*
 * Builds a small tutorial tree on disk and asks for its files by names as Windows content writes
 * them: in another case, with backslashes, or in Chinese where the disk holds GBK bytes or their
 * code page 437 misreading. A lookup takes a full path and the folder that limits it, and answers
 * with the path as spelled on disk or with nullopt. Further tests cover that limit, the readings
 * names are compared by, a folder that changes between lookups, and the choice of the limiting
 * folder. The file system must tell case apart, since Data.txt and DATA.TXT lie side by side.
 */
#include "platform/posix/windows-names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/case-folding.h"

namespace zelmora::posix {
namespace {

namespace fs = std::filesystem;

// 课程 and 第一课 as Chinese Windows writes them into a zip.
const std::string kGbCourse = "\xBF\xCE\xB3\xCC";
const std::string kGbLesson = "\xB5\xDA\xD2\xBB\xBF\xCE";
// 图片 in GBK: valid UTF-8 as well ("ͼƬ").
const std::string kGbPictures = "\xCD\xBC\xC6\xAC";
// 压缩 and 第二课 as an unpacker that reads a zip's names as code page 437 leaves them on disk.
const std::string kZipFolder = "╤╣╦⌡";
// ╡┌ are the bytes B5 DA in code page 437 and ┐╬ are BF CE, the same pairs that open and close
// kGbLesson, so turning the letters back into bytes gives GBK again.
const std::string kZipLesson = "╡┌╢■┐╬";

void put(const std::string& path, const std::string& bytes = "x") {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Sets a folder's times back, as a folder unpacked some time ago has them.
void settle(const std::string& folder, time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
}

// The tree sits one level below top_, which leaves room for siblings outside the searched folder.
// gtest makes a new fixture for each test, so names_ carries nothing over from another one.
class WindowsNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelmora-names-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    top_ = pattern;
    root_ = top_ + "/tutorial";
    put(root_ + "/lesson/intro.html");
    put(root_ + "/pics/a.png");
    put(root_ + "/Data.txt");
    put(root_ + "/DATA.TXT");
    put(root_ + "/readme.txt");
    put(root_ + "/README.TXT");
    put(root_ + "/MEDIA");  // a file: the folder "media" is what a path through it needs
    put(root_ + "/media/clip.swf");
    put(root_ + "/ωmega/ärger.txt");
    put(root_ + "/straße.txt");
    put(root_ + "/" + kGbCourse + "/" + kGbLesson + ".html");
    put(root_ + "/" + kGbPictures + "/a.png");
    put(root_ + "/" + kZipFolder + "/" + kZipLesson + ".html");
    put(root_ + "/Ω.txt");  // a name of code page 437's letters that is no GBK
    put(root_ + "/.hidden/key.txt");
    put(root_ + "/\xFF\xFE.txt");
    put(top_ + "/outside/secret.txt");
    put(top_ + "/tutorialX/other.txt");
    fs::create_directory_symlink(root_ + "/lesson", root_ + "/link");
    fs::create_directory_symlink(top_ + "/outside", root_ + "/out");
    fs::create_symlink(root_ + "/nowhere", root_ + "/Dangling.txt");
    put(root_ + "/DANGLING.TXT.real");
  }
  void TearDown() override { fs::remove_all(top_); }

  std::string top_;
  std::string root_;
  WindowsNames names_;
};

TEST_F(WindowsNamesTest, FindsNamesAsWindowsDoes) {
  struct Case {
    const char* what;
    std::string asked;                 // below the tutorial folder
    std::optional<std::string> found;  // below the tutorial folder; nullopt: no file
  };
  // DATA.TXT comes before Data.txt because A (0x41) sorts before a (0x61). The bytes CD BC C6 AC
  // read as 图片 in GBK and as ͼƬ in UTF-8, and a request in either reading has to find them. ẞ
  // folds to the single letter ß; matching SS would need one letter to become two, which simple
  // folding does not do.
  const std::vector<Case> cases = {
      {"ASCII case in every component", "/LESSON/Intro.HTML", "/lesson/intro.html"},
      {"backslashes, as 1.txt writes them", "\\Lesson\\Intro.HTML", "/lesson/intro.html"},
      {"mixed separators, doubled", "\\Lesson//INTRO.html", "/lesson/intro.html"},
      {"the name as written wins", "/README.TXT", "/README.TXT"},
      {"names that differ by case only: the first in byte order", "/data.TXT", "/DATA.TXT"},
      {"a folder beats a file of the same name when the path goes on", "/Media/Clip.SWF",
       "/media/clip.swf"},
      {"Unicode simple case folding", "/ΩMEGA/ÄRGER.TXT", "/ωmega/ärger.txt"},
      {"capital sharp s folds to ß", "/STRAẞE.TXT", "/straße.txt"},
      {"full folding is not simple folding", "/STRASSE.TXT", std::nullopt},
      {"GBK names from a UTF-8 request", "/课程/第一课.html",
       "/" + kGbCourse + "/" + kGbLesson + ".html"},
      {"GBK names from GBK bytes", "/" + kGbCourse + "/" + kGbLesson + ".HTML",
       "/" + kGbCourse + "/" + kGbLesson + ".html"},
      {"GBK bytes that are UTF-8 too, asked in Chinese", "/图片/A.PNG",
       "/" + kGbPictures + "/a.png"},
      {"GBK bytes that are UTF-8 too, asked as those letters", "/ͼƬ/a.png",
       "/" + kGbPictures + "/a.png"},
      {"GBK names read as code page 437 by the unpacker", "/压缩/第二课.HTML",
       "/" + kZipFolder + "/" + kZipLesson + ".html"},
      {"those names as they are on disk, in another case",
       "/" + kZipFolder + "/" + kZipLesson + ".HTML",
       "/" + kZipFolder + "/" + kZipLesson + ".html"},
      {"code page 437 letters that are not GBK stay themselves", "/ω.TXT", "/Ω.txt"},
      {"dot segments by name", "/Lesson/./../PICS/A.png", "/pics/a.png"},
      {"through a link to a folder", "/LINK/INTRO.HTML", "/link/intro.html"},
      {"through a link out, as the system follows it", "/OUT/Secret.txt", "/out/secret.txt"},
      {"a dangling link is no file", "/dangling.txt", std::nullopt},
      {"hidden stays hidden: a dot matches a dot", "/.HIDDEN/Key.TXT", "/.hidden/key.txt"},
      {"hidden stays hidden: no dot, no hidden folder", "/HIDDEN/key.txt", std::nullopt},
      {"bytes neither UTF-8 nor GBK: only as written", "/\xFF\xFE.TXT", std::nullopt},
      {"bytes neither UTF-8 nor GBK, as written", "/\xFF\xFE.txt", "/\xFF\xFE.txt"},
      {"no such name in any case", "/lesson/outro.html", std::nullopt},
      {"a file is no folder", "/Readme.txt/x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The answer is compared as a full path, so it has the spelling on disk and keeps a link's own
    // name: /LINK gives /link, not /lesson.
    std::optional<std::string> found = names_.find(root_ + c.asked, root_);
    if (c.found) {
      EXPECT_EQ(found, root_ + *c.found);
    } else {
      EXPECT_EQ(found, std::nullopt);
    }
  }
}

TEST_F(WindowsNamesTest, NeverLeavesTheFolder) {
  // With root_ as the limit, Tutorial is taken for tutorial although it exists itself, so
  // only-there.txt is not found. With / as the limit, TUTORIAL fits both folders. Tutorial is
  // first in byte order but holds no lesson, so a dead end must not stop the search before
  // tutorial is tried.
  put(top_ + "/Tutorial/only-there.txt");  // another folder whose name differs only by case
  struct Case {
    const char* what;
    std::string asked;
  };
  const std::vector<Case> cases = {
      {"dot segments above the folder", root_ + "/lesson/../../outside/secret.txt"},
      {"dot segments in another case above it", root_ + "/../OUTSIDE/SECRET.TXT"},
      {"a sibling whose name starts like the folder", top_ + "/tutorialX/OTHER.TXT"},
      {"a sibling in another case, through it", top_ + "/TUTORIAL/../outside/secret.txt"},
      {"a real sibling in another case", top_ + "/Tutorial/only-there.txt"},
      {"the folder itself", root_},
      {"a relative path", "tutorial/lesson/intro.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(names_.find(c.asked, root_), std::nullopt);
  }
  // The folder itself named in another case is that folder: the name is taken inside it.
  EXPECT_EQ(names_.find(top_ + "/TUTORIAL/Lesson/Intro.html", root_), root_ + "/lesson/intro.html");
  EXPECT_EQ(names_.find(top_ + "/Tutorial/readme.txt", root_), root_ + "/readme.txt");
  // Within the root folder anything the system holds may be matched: what the user typed.
  EXPECT_EQ(names_.find(top_ + "/TUTORIAL/Lesson/Intro.html", "/"), root_ + "/lesson/intro.html");
}

TEST_F(WindowsNamesTest, ComparesDecodedFoldedNames) {
  EXPECT_EQ(names_.comparable("Intro.HTML"), "intro.html");
  EXPECT_EQ(names_.comparable(kGbCourse), "课程");
  // Σ folds to σ even at the end of a word, where lower-case spelling has ς. ς folds to σ as well,
  // so both spellings compare equal.
  EXPECT_EQ(names_.comparable("ΣΊΣΥΦΟΣ"), "σίσυφοσ");
  // An empty result means the name has no reading, so two empty results must not count as a match:
  // the lookup table above finds such a name only as it is written.
  EXPECT_EQ(names_.comparable("\xFF\xFF"), "");
  // ╤╣╦⌡ go back to the code page 437 bytes D1 B9 CB F5, which are 压缩 in GBK.
  EXPECT_EQ(names_.zipReading(kZipFolder), "压缩");
  EXPECT_EQ(names_.zipReading("readme.txt"), "");  // ASCII is the same bytes either way
  EXPECT_EQ(names_.zipReading("课程"), "");        // not code page 437's
  EXPECT_EQ(names_.zipReading("\xBF\xCE"), "");    // not UTF-8 on disk
  EXPECT_EQ(simpleCaseFold(U'İ'), U'İ');           // Turkic folding is not Windows's
  EXPECT_EQ(simpleCaseFold(U'Ａ'), U'ａ');
  EXPECT_EQ(simpleCaseFold(U'ς'), U'σ');
  EXPECT_EQ(simpleCaseFold(U'课'), U'课');
}

TEST_F(WindowsNamesTest, ALargeFolderAndItsChanges) {
  const std::string big = root_ + "/big";
  fs::create_directory(big);
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/pic%05d.png", i);
    std::ofstream(big + name);
  }
  // Creating files moves the folder's own time, so it is set after the loop. The later call sets
  // it 100 seconds on, which makes the change show in the folder's times however fast the test
  // runs.
  settle(big, 1000000000);
  EXPECT_EQ(names_.find(big + "/PIC09999.PNG", root_), big + "/pic09999.png");
  EXPECT_EQ(names_.find(big + "/Pic00000.Png", root_), big + "/pic00000.png");
  // The same name is asked for again once it has been added, so a miss must not outlive the
  // listing it came from.
  EXPECT_EQ(names_.find(big + "/PIC10000.PNG", root_), std::nullopt);

  // A name added, one taken away: the kept listing is read again.
  std::ofstream(big + "/pic10000.png");
  fs::remove(big + "/pic00000.png");
  settle(big, 1000000100);
  EXPECT_EQ(names_.find(big + "/PIC10000.PNG", root_), big + "/pic10000.png");
  EXPECT_EQ(names_.find(big + "/PIC00000.PNG", root_), std::nullopt);
}

// The program folder is chosen when the page lies below it, and a trailing slash is dropped. The
// comparison stops at a separator: /opt/tx is not below /opt/t although the text starts alike. An
// empty program folder or / does not count, as / would stretch the limit over the whole file
// system; the page's own folder is used then.
TEST(NamesFolder, ThePageFolderOrTheProgramFolderAroundIt) {
  struct Case {
    const char* page;
    const char* program;
    const char* folder;
  };
  const Case cases[] = {
      {"/opt/t/lesson/1/a.html", "/opt/t", "/opt/t"},
      {"/opt/t/a.html", "/opt/t/", "/opt/t"},
      {"/opt/tx/a.html", "/opt/t", "/opt/tx"},
      {"/home/u/a/b.html", "/opt/t", "/home/u/a"},
      {"/a.html", "/opt/t", "/"},
      {"/opt/t/a.html", "/", "/opt/t"},
      {"/opt/t/a.html", "", "/opt/t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(namesFolderFor(c.page, c.program), c.folder);
  }
}

}  // namespace
}  // namespace zelmora::posix
