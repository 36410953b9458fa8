/*
 * Checks what a grant made from the address a user opened allows: which sandbox it gives, which
 * local files the player may read, which movies a local page may embed and which server may be
 * fetched from. Each test builds a FakeDisk, turns an Opened into a Grant through
 * Grant::forAddress, and walks a table of cases against the grant's answers. The disk lives in
 * memory, so links, FIFOs, hidden folders and drive letters behave the same on whatever machine
 * runs the tests. The tests share no state, and each declares its disk before the grants built
 * from it.
 */
#include "flash/grant.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "swf-writer.h"

namespace zelmora::flash {
namespace {

using namespace swf_writer;

// A disk of a few names: files with their bytes, folders, a FIFO, links, and one drive (D: is
// /home). Windows names are found by ASCII case, below the folder asked only.
class FakeDisk : public Disk {
 public:
  FakeDisk() {
    std::string stage = kStage + shortTag(69, attributes(0x00));
    // Folders are listed by themselves because resolve() looks up the finished path whole and does
    // not infer a folder from the files below it.
    for (const char* dir : {"/home", "/home/.ssh", "/home/sub", "/home/sub/.hidden", "/other"})
      dirs_.insert(dir);
    files_["/home/movie.swf"] = swfHeader('F', stage);
    // Differs from movie.swf only in the UseNetwork flag, so a different sandbox for the two comes
    // from the file's bytes.
    files_["/home/net.swf"] = swfHeader('F', kStage + shortTag(69, attributes(0x01)));
    files_["/home/data.txt"] = "ok=1";
    files_["/home/sub/deep.txt"] = "ok=1";
    files_["/home/sub/inner.swf"] = swfHeader('C', stage);
    files_["/home/sub/.hidden/h.txt"] = "x";
    files_["/home/.ssh/id_rsa"] = "SECRET";
    files_["/home/page.html"] = "<html></html>";
    files_["/home/fake.swf"] = "<html>not a movie</html>";
    files_["/other/secret.txt"] = "SECRET";
    files_["/other/movie.swf"] = swfHeader('F', stage);
    // Both links sit in /home and lead out of it, so the written path and the real path give
    // different answers to "is it in the folder?".
    links_["/home/link.txt"] = "/other/secret.txt";
    links_["/home/linked.swf"] = "/other/movie.swf";
    fifos_.insert("/home/fifo.swf");
  }

  // Builds the real path part by part, dropping "." and popping on "..":
  // /home/sub/../../other/secret.txt grows to home and sub, loses both, and ends as
  // /other/secret.txt. Relative and empty paths give nullopt. Existence is checked for the
  // finished path only.
  std::optional<std::string> resolve(const std::string& path) const override {
    if (path.empty() || path[0] != '/') return std::nullopt;
    std::vector<std::string> parts;
    std::size_t at = 1;
    while (at <= path.size()) {
      std::size_t end = path.find('/', at);
      if (end == std::string::npos) end = path.size();
      std::string part = path.substr(at, end - at);
      at = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      parts.push_back(part);
      std::string sofar;
      for (const auto& p : parts) sofar += "/" + p;
      // The prefix is tested after each added part, so a link in the middle of a path is followed
      // too. The target replaces all parts so far: for /home/link.txt they become other and
      // secret.txt. The target is not searched for further links, so a link here has to name a
      // real entry.
      if (auto link = links_.find(sofar); link != links_.end()) {
        parts.clear();
        for (std::size_t i = 1, e; i <= link->second.size(); i = e + 1) {
          e = link->second.find('/', i);
          if (e == std::string::npos) e = link->second.size();
          parts.push_back(link->second.substr(i, e - i));
        }
      }
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    if (out.empty()) return "/";
    if (!files_.count(out) && !dirs_.count(out) && !fifos_.count(out)) return std::nullopt;
    return out;
  }

  // Expects a path that resolve() returned: a link's own name is no key of files_, nor is a folder
  // or a FIFO.
  bool isRegularFile(const std::string& path) const override { return files_.count(path) > 0; }

  std::string head(const std::string& path, std::size_t most) const override {
    auto file = files_.find(path);
    return file == files_.end() ? std::string() : file->second.substr(0, most);
  }

  // Only the part below the folder is matched without regard to case; the folder itself must be
  // spelled exactly. With folder /home, /home/SUB/deep.TXT gives /home/sub/deep.txt, while
  // /OTHER/Secret.txt gives nullopt before a name is looked at. A link comes back as its own name,
  // not as its target.
  std::optional<std::string> findAsWindows(const std::string& path,
                                           const std::string& folder) const override {
    // The added slash keeps a sibling such as /homework from counting as below /home.
    std::string below = folder == "/" ? "/" : folder + "/";
    if (path.compare(0, below.size(), below) != 0) return std::nullopt;
    for (const auto* names : {&files_, &links_}) {
      for (const auto& [name, unused] : *names) {
        if (name.compare(0, below.size(), below) == 0 && lower(name) == lower(path)) return name;
      }
    }
    for (const auto& name : dirs_) {
      if (name.compare(0, below.size(), below) == 0 && lower(name) == lower(path)) return name;
    }
    return std::nullopt;
  }

  // Swaps the four characters of the drive for /home/ and keeps the rest as written:
  // /D:/Sub/Inner.swf becomes /home/Sub/Inner.swf, which still needs a lookup by case. An empty
  // string means the path names no known drive.
  std::string drivePath(const std::string& path) const override {
    for (const char* drive : {"/D:/", "/d:/"}) {
      if (path.compare(0, 4, drive) == 0) return "/home/" + path.substr(4);
    }
    return {};
  }

 private:
  static std::string lower(std::string s) {
    for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return s;
  }

  // Keys are full paths without a trailing slash, the form resolve() puts together; the other
  // containers follow the same rule.
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> links_;
  std::set<std::string> dirs_;
  std::set<std::string> fifos_;
};

// The address of a local path, a movie by its name's ending in any case.
Opened local(const std::string& path) {
  // The length test comes first because size() - 4 would wrap around on a shorter path and make
  // substr throw.
  std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : tail) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return {"file://" + path, true, path, tail == ".swf", ""};
}

TEST(Grant, WhatTheUserOpenedDecidesTheSandbox) {
  FakeDisk disk;
  struct Case {
    Opened opened;
    Sandbox sandbox;
    const char* real;
  };
  // Rows pair an address with its sandbox and the real path behind it. A link, another case or a
  // drive letter changes the real path, not the kind of grant, while a .swf name without a movie's
  // bytes earns nothing. An http address needs both the movie mark and an origin.
  const Case cases[] = {
      {local("/home/movie.swf"), Sandbox::LocalWithFilesystem, "/home/movie.swf"},
      {local("/home/net.swf"), Sandbox::LocalWithNetwork, "/home/net.swf"},
      {local("/home/sub/inner.swf"), Sandbox::LocalWithFilesystem, "/home/sub/inner.swf"},
      {local("/home/page.html"), Sandbox::LocalPage, "/home/page.html"},
      {local("/home/linked.swf"), Sandbox::LocalWithFilesystem, "/other/movie.swf"},
      {local("/home/MOVIE.SWF"), Sandbox::LocalWithFilesystem, "/home/movie.swf"},
      {local("/D:/movie.swf"), Sandbox::LocalWithFilesystem, "/home/movie.swf"},
      {local("/D:/Sub/Inner.swf"), Sandbox::LocalWithFilesystem, "/home/sub/inner.swf"},
      // Named .swf, but no movie: nothing, not even a page's grant.
      {local("/home/fake.swf"), Sandbox::None, ""},
      {local("/home/fifo.swf"), Sandbox::None, ""},
      {local("/home/missing.swf"), Sandbox::None, ""},
      {local("/home/sub"), Sandbox::None, ""},
      {{"file://relative.swf", true, "relative.swf", true, ""}, Sandbox::None, ""},
      {{"file://%ZZ", true, "", false, ""}, Sandbox::None, ""},
      {{"http://127.0.0.1:8000/t/a.swf", false, "", true, "http://127.0.0.1:8000"},
       Sandbox::Remote,
       ""},
      {{"http://127.0.0.1:8000/page.html", false, "", false, "http://127.0.0.1:8000"},
       Sandbox::None,
       ""},
      {{"http:///a.swf", false, "", true, ""}, Sandbox::None, ""},
      {{"about:blank", false, "", false, ""}, Sandbox::None, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opened.address);
    Grant grant = Grant::forAddress(c.opened, disk);
    EXPECT_EQ(grant.sandbox(), c.sandbox);
    EXPECT_EQ(grant.real(), c.real);
    bool movie = c.sandbox != Sandbox::None && c.sandbox != Sandbox::LocalPage;
    EXPECT_EQ(grant.swf(), movie ? c.opened.address : "");
  }
}

TEST(Grant, ALocalMovieReadsItsFolderOrItselfNeverBoth) {
  FakeDisk disk;
  struct Case {
    const char* opened;
    const char* file;
    bool read;
  };
  // A movie without UseNetwork reads its folder and the folders below, except hidden ones; net.swf
  // reads itself alone. linked.swf reads in two places, the folder of its address and the folder
  // of its real file. Links and ".." are judged by where they end.
  const Case cases[] = {
      {"/home/movie.swf", "/home/data.txt", true},
      {"/home/movie.swf", "/home/sub/deep.txt", true},
      {"/home/movie.swf", "/home/movie.swf", true},
      {"/home/movie.swf", "/home/.ssh/id_rsa", false},
      {"/home/movie.swf", "/home/sub/.hidden/h.txt", false},
      {"/home/movie.swf", "/other/secret.txt", false},
      {"/home/movie.swf", "/home/link.txt", false},
      {"/home/movie.swf", "/home/sub/../../other/secret.txt", false},
      {"/home/movie.swf", "/home/sub", false},
      {"/home/movie.swf", "/home/fifo.swf", false},
      {"/home/movie.swf", "home/data.txt", false},
      {"/home/sub/inner.swf", "/home/data.txt", false},
      {"/home/sub/inner.swf", "/home/sub/deep.txt", true},
      {"/home/net.swf", "/home/net.swf", true},
      {"/home/net.swf", "/home/data.txt", false},
      {"/home/linked.swf", "/other/secret.txt", true},
      {"/home/linked.swf", "/home/data.txt", true},
      {"/home/page.html", "/home/data.txt", false},
      {"/home/missing.swf", "/home/data.txt", false},
      // Windows names: in another case, by drive letter, always inside the same folders.
      {"/home/MOVIE.SWF", "/home/DATA.TXT", true},
      {"/home/movie.swf", "/home/Sub/Deep.TXT", true},
      {"/home/movie.swf", "/home/.SSH/id_rsa", false},
      {"/home/movie.swf", "/OTHER/Secret.txt", false},
      {"/home/movie.swf", "/D:/data.txt", true},
      {"/home/movie.swf", "/D:/Sub/Deep.txt", true},
      {"/home/movie.swf", "/D:/.ssh/id_rsa", false},
      {"/home/sub/inner.swf", "/D:/data.txt", false},
      {"/home/net.swf", "/D:/net.swf", true},
      {"/home/net.swf", "/D:/data.txt", false},
      // A movie opened by its Windows name reads its folder by the name the address used.
      {"/home/SUB/Inner.swf", "/home/SUB/deep.txt", true},
      {"/home/SUB/Inner.swf", "/home/data.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.opened) + " reads " + c.file);
    Grant grant = Grant::forAddress(local(c.opened), disk);
    EXPECT_EQ(grant.playerMayRead(c.file), c.read);
    // This holds for the row that opens page.html as well, since data.txt is no movie.
    EXPECT_FALSE(grant.pageMayEmbed("/home/page.html", c.file));
    // No local grant fetches over http, not even that of net.swf with its UseNetwork flag.
    EXPECT_FALSE(grant.mayFetchFrom("http://127.0.0.1:80"));
  }
}

// A name as written resolves wherever it is (the rules above bound it); a name that must be
// looked up as Windows would is looked up inside the grant's folders only, so a miss outside
// them looks like any miss.
TEST(Grant, WindowsNamesAreLookedUpInsideTheGrantsFoldersOnly) {
  FakeDisk disk;
  Grant grant = Grant::forAddress(local("/home/movie.swf"), disk);
  struct Case {
    const char* path;
    std::optional<std::string> found;
  };
  // Finding a file is not permission to read it: /other/secret.txt is found here by its exact
  // name, yet playerMayRead() refuses it to the same movie in the test above.
  const Case cases[] = {
      {"/home/data.txt", "/home/data.txt"},
      {"/other/secret.txt", "/other/secret.txt"},
      {"/home/DATA.txt", "/home/data.txt"},
      {"/home/SUB/deep.TXT", "/home/sub/deep.txt"},
      {"/D:/data.txt", "/home/data.txt"},
      {"/D:/DATA.TXT", "/home/data.txt"},
      {"/OTHER/Secret.txt", std::nullopt},
      {"/Other/movie.swf", std::nullopt},
      {"/home/missing.txt", std::nullopt},
      {"data.txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(grant.onDisk(c.path), c.found);
  }
  // A default Grant is given no disk, so even an exact, existing name is not found.
  EXPECT_EQ(Grant().onDisk("/home/data.txt"), std::nullopt);
}

TEST(Grant, ALocalPageEmbedsOnlyTheMoviesOfItsFolder) {
  FakeDisk disk;
  Grant grant = Grant::forAddress(local("/home/page.html"), disk);
  // Stops the test here on a mismatch, since the rows below mean something only for a page's
  // grant.
  ASSERT_EQ(grant.sandbox(), Sandbox::LocalPage);
  struct Case {
    const char* page;
    const char* file;
    bool embed;
  };
  // The page must be the one opened, and the file must be a real movie in its folder after links
  // and ".." are resolved. That is why /home/.ssh/../movie.swf passes and linked.swf, which ends
  // in /other, does not.
  const Case cases[] = {
      {"/home/page.html", "/home/movie.swf", true},
      {"/home/page.html", "/home/sub/inner.swf", true},
      {"/home/page.html", "/home/MOVIE.swf", true},
      {"/home/page.html", "/D:/sub/inner.SWF", true},
      {"/home/page.html", "/home/data.txt", false},
      {"/home/page.html", "/home/fake.swf", false},
      {"/home/page.html", "/home/fifo.swf", false},
      {"/home/page.html", "/home/linked.swf", false},
      {"/home/page.html", "/other/movie.swf", false},
      {"/home/page.html", "/home/.ssh/../movie.swf", true},
      {"/other/secret.txt", "/home/movie.swf", false},
      {"", "/home/movie.swf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " embeds " + c.file);
    EXPECT_EQ(grant.pageMayEmbed(c.page, c.file), c.embed);
    // Embedding does not imply reading: even the movies this page may embed stay unreadable
    // through its grant.
    EXPECT_FALSE(grant.playerMayRead(c.file));
  }
  // A movie's grant embeds nothing in pages.
  EXPECT_FALSE(Grant::forAddress(local("/home/movie.swf"), disk)
                   .pageMayEmbed("/home/page.html", "/home/movie.swf"));
}

TEST(Grant, AnHttpMovieFetchesFromItsOwnServerOnly) {
  FakeDisk disk;
  Grant web = Grant::forAddress(
      {"http://127.0.0.1:8000/t/a.swf", false, "", true, "http://127.0.0.1:8000"}, disk);
  // Each origin differs from the granted one in a single way: port, scheme, host name, or being
  // empty. localhost is not taken as equal to 127.0.0.1.
  for (const char* origin :
       {"http://127.0.0.1:8001", "https://127.0.0.1:8000", "http://localhost:8000", ""}) {
    SCOPED_TRACE(origin);
    EXPECT_FALSE(web.mayFetchFrom(origin));
  }
  EXPECT_TRUE(web.mayFetchFrom("http://127.0.0.1:8000"));
  EXPECT_FALSE(web.playerMayRead("/home/data.txt"));
  EXPECT_FALSE(web.onDisk("/home/data.txt") && web.playerMayRead("/home/data.txt"));
  // Nothing granted fetches nothing, even from an empty origin.
  EXPECT_FALSE(Grant().mayFetchFrom(""));
  // A local movie's own origin is empty too, so a bare string comparison would let this one
  // through.
  EXPECT_FALSE(Grant::forAddress(local("/home/movie.swf"), disk).mayFetchFrom(""));
}

}  // namespace
}  // namespace zelmora::flash
