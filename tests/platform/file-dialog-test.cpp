/*
 * Checks how a file dialog filter, a list of names and patterns separated by bars, is split into
 * pairs.
 */
#include "platform/file-dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelmora::platform {
namespace {

std::string describe(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, pattern] : pairs) out += "[" + name + "|" + pattern + "]";
  return out;
}

TEST(FileDialogFilter, Parse) {
  struct Row {
    const char* filter;
    const char* pairs;
  };
  // A name with no bar after its pattern position is incomplete and dropped, so "A|*.a|B|" gives
  // one pair. An empty pattern between two bars is kept, as in "A||B|*.b", but a pair with both
  // parts empty is left out. Several patterns joined by semicolons stay one string.
  const std::vector<Row> rows = {
      {"", ""},
      {"|", ""},
      {"SWF 文件|*.SWF", "[SWF 文件|*.SWF]"},
      {"TXT 文件|*.TXT|所有文件(*.*)|*.*|", "[TXT 文件|*.TXT][所有文件(*.*)|*.*]"},
      {"MP3格式|*.MP3|WMA格式|*.WMA|WAV格式|*.WAV|所有文件(*.*)|*.*",
       "[MP3格式|*.MP3][WMA格式|*.WMA][WAV格式|*.WAV][所有文件(*.*)|*.*]"},
      {"A|*.a|B", "[A|*.a]"},
      {"A|*.a|B|", "[A|*.a]"},
      {"A|", ""},
      {"A||B|*.b", "[A|][B|*.b]"},
      {"||B|*.b", "[B|*.b]"},
      {"JPEG 文件|*.jpg;*.jpeg", "[JPEG 文件|*.jpg;*.jpeg]"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.filter);
    EXPECT_EQ(describe(parseFilter(r.filter)), r.pairs);
  }
}

}  // namespace
}  // namespace zelmora::platform
