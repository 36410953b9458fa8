#include "flash/movie-file.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::flash {
namespace {

TEST(MovieFile, OnlyTheThreeSignaturesMakeAMovie) {
  struct Case {
    std::string head;
    bool movie;
  };
  const Case cases[] = {
      {"FWS\x0a", true},
      {"CWS\x0a", true},
      {"ZWS\x0d", true},
      {"FWS", true},
      {"FW", false},
      {"", false},
      {"fws\x0a", false},
      {"GWS\x0a", false},
      {"工资单 ok=1", false},
      {"<html>", false},
      {std::string("\0WS", 3), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(hasSwfSignature(c.head), c.movie);
  }
}

}  // namespace
}  // namespace zelmora::flash
