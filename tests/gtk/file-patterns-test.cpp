// Windows filter patterns turned into GTK globs: checked by matching real names with fnmatch,
// which reads globs the way GTK's file filter does.

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gtk/file-patterns.h"

namespace {

// An empty glob list skips the loop and gives false, which is what the empty-pattern row below
// expects.
bool anyMatches(const std::vector<std::string>& globs, const std::string& name) {
  for (const auto& glob : globs) {
    // With flags 0 fnmatch compares letter case exactly, so a.swf matching *.SWF has to come from
    // the glob that globsFor builds, not from this call.
    if (fnmatch(glob.c_str(), name.c_str(), 0) == 0) return true;
  }
  return false;
}

struct Case {
  const char* patterns;
  const char* name;
  bool matches;
};

TEST(FilePatterns, MatchRegardlessOfCase) {
  const Case cases[] = {
      {"*.SWF", "a.swf", true},
      {"*.SWF", "A.SWF", true},
      {"*.SWF", "a.Swf", true},
      {"*.SWF", "a.swf.txt", false},
      {"*.jpg", "照片.JPG", true},
      {"*.MP3", "歌.mp3", true},
      {"*.MP3", "歌.mp4", false},
      {"*.TXT", "list.txt", true},
      {"*.*", "README", true},
      {"*.*", "a.b", true},
      {"*.htm;*.html", "page.HTML", true},
      {"*.htm;*.html", "page.HTM", true},
      {"*.htm; *.html ", "page.html", true},
      {"*.htm;*.html", "page.xhtml", false},
      {"", "anything", false},
  };
  for (const auto& c : cases) {
    // The trace names the pattern and file in a failure, since all rows share one EXPECT line.
    SCOPED_TRACE(std::string(c.patterns) + " / " + c.name);
    EXPECT_EQ(anyMatches(zelmora::gtk::globsFor(c.patterns), c.name), c.matches);
  }
}

TEST(FilePatterns, OneGlobPerPattern) {
  // Splitting at the semicolons gives four pieces; the two empty ones at the end must not become
  // globs.
  EXPECT_EQ(zelmora::gtk::globsFor("*.a;*.b;;").size(), 2u);
  // Pieces of blanks alone are dropped too.
  EXPECT_TRUE(zelmora::gtk::globsFor(" ; ").empty());
}

}  // namespace
