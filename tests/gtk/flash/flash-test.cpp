// The address rules of the Flash piece, without a display: which addresses are SWFs, the player
// address and back, and which paths lie inside an opened folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/gtk/flash/flash-internal.h"
#include "platform/gtk/flash/flash.h"

namespace flash = zelmora::gtk::flash;

TEST(FlashAddress, SwfAddressesByTheirPathInAnyCase) {
  struct Case {
    const char* uri;
    bool swf;
  };
  const Case cases[] = {
      {"file:///opt/t/%E5%8A%A8%E7%94%BB.swf", true},
      {"file:///opt/t/a.SWF", true},
      {"http://127.0.0.1:8000/a.Swf", true},
      {"https://example.com/m/a.swf?x=1#frag", true},
      {"http://example.com/a.swf/", false},
      {"http://example.com/page.html?movie=a.swf", false},
      {"http://example.com/a.swfx", false},
      {"ftp://example.com/a.swf", false},
      {"zelmora-flash://local/file/opt/a.swf", false},
      {"a.swf", false},
      {"", false},
      {"file:///opt/t/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(flash::isSwfAddress(c.uri), c.swf);
  }
}

TEST(FlashAddress, PlayerPageGivesBackTheSwfAddress) {
  const char* swfs[] = {
      "file:///opt/%E6%95%99%E7%A8%8B/%E5%8A%A8%E7%94%BB.swf",
      "file:///tmp/a%20b/c&d=e.swf",
      "http://127.0.0.1:8080/t/a.swf?lesson=1&x=%E4%B8%AD",
      "https://example.com/a+b.SWF",
  };
  for (const char* swf : swfs) {
    SCOPED_TRACE(swf);
    std::string player = flash::playerPageFor(swf);
    EXPECT_NE(player, swf);
    EXPECT_TRUE(player.rfind("zelmora-", 0) == 0) << player;
    EXPECT_EQ(flash::swfAddressOf(player), swf);
  }
  // Local movies play from the local scheme, http ones from the public one.
  EXPECT_EQ(flash::playerPageFor("file:///a/b.swf").rfind(std::string(flash::kLocalScheme) + ":", 0), 0u);
  EXPECT_EQ(flash::playerPageFor("http://h/b.swf").rfind(std::string(flash::kPublicScheme) + ":", 0), 0u);
}

TEST(FlashAddress, OnlyPlayerPagesHaveASwfAddress) {
  const char* others[] = {
      "file:///opt/t/a.swf",
      "http://example.com/player.html?swf=file:///etc/passwd",
      "zelmora-flash://local/file/opt/t/a.swf",
      "zelmora-flash://web/player.html?swf=http%3A%2F%2Fh%2Fa.swf",
      "zelmora-ruffle://ruffle/ruffle.js",
      "zelmora-flash://local/other.html?swf=file%3A%2F%2F%2Fa.swf",
      "",
      "not a uri",
  };
  for (const char* uri : others) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(flash::swfAddressOf(uri), "");
  }
}

TEST(FlashFolders, InsideMeansTheFolderOrBelowIt) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  };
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
    EXPECT_EQ(flash::isInside(c.path, c.folder), c.inside);
  }
}
