/*
 * Checks two rules: whether a path lies in a folder, and what content security policy a player
 * page gets for each sandbox kind listed. The policy is tested as text, cut at its semicolons, so
 * the script check also fixes the order of the sources.
 */
#include "flash/sandbox.h"

#include <gtest/gtest.h>

#include <string>

namespace zelmora::flash {
namespace {

TEST(Folders, InsideMeansTheFolderOrBelowIt) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
  // A plain prefix test would take /opt/tutorial/a.swf as inside /opt/t; the match has to end at a
  // path separator or at the end of the path.
  const Case cases[] = {
      {"/opt/t/a.swf", "/opt/t", true},
      {"/opt/t", "/opt/t", true},
      {"/opt/t/sub/b.txt", "/opt/t", true},
      {"/opt/tutorial/a.swf", "/opt/t", false},
      {"/opt/a.swf", "/opt/t", false},
      {"/opt", "/opt/t", false},
      {"/anything", "/", true},
      {"", "/opt", false},
      {"/opt/t/a", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
    EXPECT_EQ(isInside(c.path, c.folder), c.inside);
  }
}

TEST(PlayerPolicy, OnlyAMovieThatMayReachTheNetworkGetsIt) {
  struct Case {
    Sandbox sandbox;
    bool network;
  };
  const Case cases[] = {
      {Sandbox::LocalWithFilesystem, false},
      {Sandbox::LocalWithNetwork, true},
      {Sandbox::Remote, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sandbox));
    const std::string policy = playerPolicy(c.sandbox);
    // Nothing is loaded unless named, no frame, plugin, form or base can be added to the page.
    for (const char* always :
         {"default-src 'none'", "frame-src 'none'", "child-src 'none'", "object-src 'none'",
          "form-action 'none'", "base-uri 'none'", "frame-ancestors 'none'"})
      EXPECT_NE(policy.find(always), std::string::npos) << always;
    // Scripts come only from the program's own schemes, never from the network or inline.
    const std::string scripts = policy.substr(policy.find("script-src"));
    EXPECT_EQ(scripts.substr(0, scripts.find(';')),
              "script-src zelmora-ruffle: zelmora-flash: 'wasm-unsafe-eval'");
    for (const char* source : {"connect-src", "img-src", "media-src"}) {
      // If the directive is missing, find gives npos and substr throws, which fails the test.
      const std::string part = policy.substr(policy.find(source));
      const std::string sources = part.substr(0, part.find(';'));
      // "https:" does not contain "http:", because an s comes before the colon, so the two
      // searches check separate sources.
      EXPECT_EQ(sources.find("http:") != std::string::npos, c.network) << sources;
      EXPECT_EQ(sources.find("https:") != std::string::npos, c.network) << sources;
    }
  }
}

}  // namespace
}  // namespace zelmora::flash
