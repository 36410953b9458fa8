// The rules of the Flash piece, without a display: which addresses are SWFs, the player address
// and back, which files a movie or a page may reach, and the fetcher's stream limit.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/gtk/flash/flash-internal.h"
#include "platform/gtk/flash/flash.h"
#include "tests/flash/swf-writer.h"

namespace flash = zelmora::gtk::flash;
using namespace std::string_literals;
using namespace zelmora::swf_writer;

// The path alone decides, so the query and fragment play no part: "page.html?movie=a.swf" is
// refused while "a.swf?x=1#frag" passes. The ending must be exact apart from case, which is why
// "a.swf/" and "a.swfx" fail. The scheme counts too: file, http and https pass, while ftp, the
// player's own scheme and a bare name do not.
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

// A round trip: the movie's address is carried inside the player's address and must come back byte
// for byte. The samples hold what such packing could damage: percent escapes that must be neither
// decoded nor escaped twice, and "&", "=", "?" and "+", which have a meaning of their own in a
// query.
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
    // A search with rfind from position 0 can match only at the very start, so this is a prefix
    // test. The scheme checks at the end of the test work the same way.
    EXPECT_TRUE(player.rfind("zelmora-", 0) == 0) << player;
    EXPECT_EQ(flash::swfAddressOf(player), swf);
  }
  // Local movies play from the local scheme, http ones from the public one.
  EXPECT_EQ(
      flash::playerPageFor("file:///a/b.swf").rfind(std::string(flash::kLocalScheme) + ":", 0), 0u);
  EXPECT_EQ(
      flash::playerPageFor("http://h/b.swf").rfind(std::string(flash::kPublicScheme) + ":", 0), 0u);
}

// An empty string is the answer for "no player page". The near misses matter most: the right page
// name on an http server, the right scheme with another page, the player's own script, and a movie
// served directly by the local scheme. None of them may pass as a player page merely because it
// carries a "swf=" value.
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

// ---- The local sandbox: which movie gets which, from a real folder on disk. ----

namespace {

// A home folder with a tutorial, a planted key, a link out and a folder beside it.
class Home {
 public:
  // Builds the whole tree under a fresh temporary folder, so each test that makes a Home starts
  // from the same files. Only "/home" plays the opened folder; "/other" stands beside it, so that
  // a path can leave the first and still hit a real file.
  Home() {
    char pattern[] = "/tmp/zelmora-flash-test-XXXXXX";
    // The call replaces the X letters in the buffer itself, hence a writable array and not a
    // pointer to a literal.
    root_ = g_mkdtemp(pattern);
    for (const char* dir : {"/home", "/home/.ssh", "/home/sub", "/home/sub/.hidden", "/other"})
      g_mkdir_with_parents((root_ + dir).c_str(), 0700);
    // The ordinary movies and net.swf are built alike except for the attributes value, 0x00 here
    // and 0x01 there. Any difference in what they may read therefore comes from that value.
    std::string stage = kStage + shortTag(69, attributes(0x00));
    write("/home/movie.swf", swfHeader('F', stage));
    write("/home/net.swf", swfHeader('F', kStage + shortTag(69, attributes(0x01))));
    write("/home/data.txt", "ok=1");
    write("/home/sub/deep.txt", "ok=1");
    write("/home/sub/inner.swf", swfHeader('F', stage));
    write("/home/sub/.hidden/h.txt", "x");
    write("/home/.ssh/id_rsa", "SECRET");
    write("/home/page.html", "<html></html>");
    write("/other/secret.txt", "SECRET");
    write("/other/movie.swf", swfHeader('F', stage));
    // Both links lie inside the home folder and point out of it. Their own path would pass a plain
    // prefix check, so they show whether the target is what counts.
    symlink((root_ + "/other/secret.txt").c_str(), (root_ + "/home/link.txt").c_str());
    symlink((root_ + "/other/movie.swf").c_str(), (root_ + "/home/linked.swf").c_str());
    // A name that ends like a movie but is no regular file. An ordinary open for reading would
    // wait for a writer, so code that opens first and looks at the type later would hang the test
    // here.
    mkfifo((root_ + "/home/fifo.swf").c_str(), 0600);
  }
  // Removes the tree, links included: rm deletes a link itself and does not follow it into its
  // target. The single quotes suffice because the path is the fixed pattern with its X letters
  // replaced. EXPECT is used because a destructor has no early way out for ASSERT.
  ~Home() {
    std::string command = "rm -rf '" + root_ + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }
  // A copy would hold the same root, and the first of the two to go would delete the folder under
  // the other.
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  // Plain joining: the name must begin with a slash, and "" gives the root itself. Parts such as
  // ".." stay as written, so it is the tested code that has to resolve them.
  std::string path(const std::string& name) const { return root_ + name; }
  // The address form of the same path. GLib wants an absolute path here, which the root provides,
  // and returns a new string that has to be freed once it is copied.
  std::string uri(const std::string& name) const {
    char* text = g_filename_to_uri(path(name).c_str(), nullptr, nullptr);
    std::string out = text;
    g_free(text);
    return out;
  }

 private:
  // The size is passed along because movie data may contain zero bytes. ASSERT_TRUE needs a
  // function returning void, and a failure leaves only this function: the constructor goes on
  // while the test is marked as failed.
  void write(const std::string& name, const std::string& data) {
    ASSERT_TRUE(g_file_set_contents(path(name).c_str(), data.data(),
                                    static_cast<gssize>(data.size()), nullptr));
  }
  std::string root_;
};

}  // namespace

// Each row opens one movie, takes the grant made for its address and asks whether the player may
// read one file. The exact-case rows come first; the rows in another case then repeat the rules,
// so that a search ignoring case cannot widen a grant. For example
// "/home/sub/../../other/secret.txt" climbs to the root and ends outside the movie's folder, so it
// is refused in both spellings.
TEST(FlashSandbox, ALocalMovieReadsItsFolderOrItselfNeverBoth) {
  Home home;
  struct Case {
    const char* opened;
    const char* file;
    bool read;
  };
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
      {"/home/sub/inner.swf", "/home/data.txt", false},
      {"/home/sub/inner.swf", "/home/sub/deep.txt", true},
      // With UseNetwork: itself only.
      {"/home/net.swf", "/home/net.swf", true},
      {"/home/net.swf", "/home/data.txt", false},
      {"/home/net.swf", "/home/sub/deep.txt", false},
      // A movie named through a link reads the folder of the link and of the file.
      {"/home/linked.swf", "/other/secret.txt", true},
      {"/home/linked.swf", "/home/data.txt", true},
      // What does not exist as a movie file grants nothing: not its folder, not the disk.
      {"/home/missing.swf", "/home/data.txt", false},
      {"/nothing.swf", "/home/data.txt", false},
      {"/home/fifo.swf", "/home/data.txt", false},
      {"/home/sub", "/home/sub/deep.txt", false},
      // Named as on Windows, in another case: found inside the same folders, by the same rules.
      {"/home/MOVIE.SWF", "/home/DATA.TXT", true},
      {"/home/movie.swf", "/home/Sub/Deep.TXT", true},
      {"/home/movie.swf", "/home/.SSH/id_rsa", false},
      {"/home/movie.swf", "/home/SUB/.Hidden/H.txt", false},
      {"/home/movie.swf", "/OTHER/Secret.txt", false},
      {"/home/movie.swf", "/home/Link.TXT", false},
      {"/home/movie.swf", "/home/sub/../../Other/Secret.txt", false},
      {"/home/Sub/Inner.SWF", "/home/Sub/Deep.TXT", true},
      {"/home/Sub/Inner.SWF", "/home/Data.txt", false},
      {"/home/NET.SWF", "/home/NET.SWF", true},
      {"/home/NET.SWF", "/home/Data.TXT", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.opened) + " reads " + c.file);
    // This one address points at the top of the real disk, not into the test's tree. Were the
    // folder of a missing movie granted, that folder would be "/", and the row's data.txt
    // somewhere below it would become readable.
    std::string opened =
        std::string(c.opened) == "/nothing.swf" ? "file:///nothing.swf" : home.uri(c.opened);
    auto grant = flash::grantForAddress(opened);
    // The path is handed over as spelled in the row, with its "..", links and letter case
    // unresolved.
    EXPECT_EQ(grant.playerMayRead(home.path(c.file)), c.read);
    // Never the fetcher, never a page's embedding.
    EXPECT_FALSE(flash::mayFetch(grant, "http://127.0.0.1/" + std::string(c.file)));
    // Embedding is a right of an opened page. A grant made for a movie must refuse it even for
    // files which that movie itself may read.
    EXPECT_FALSE(flash::pageMayEmbed(grant, home.uri("/home/page.html"), home.path(c.file)));
  }
  // The table sees only yes and no. These lines fix the kind of grant as well, so a refusal for
  // the wrong reason, such as net.swf getting no grant at all, would be noticed.
  EXPECT_EQ(flash::grantForAddress(home.uri("/home/movie.swf")).sandbox(),
            flash::Sandbox::LocalWithFilesystem);
  EXPECT_EQ(flash::grantForAddress(home.uri("/home/net.swf")).sandbox(),
            flash::Sandbox::LocalWithNetwork);
  EXPECT_EQ(flash::grantForAddress("file:///nothing.swf").sandbox(), flash::Sandbox::None);
  EXPECT_EQ(flash::grantForAddress(home.uri("/home/fifo.swf")).sandbox(), flash::Sandbox::None);
}

// HOME for the test's drive table (D: is the home folder), put back after it.
class HomeFolder {
 public:
  // The old value is copied before setenv, since the pointer from getenv may no longer hold it
  // afterwards.
  explicit HomeFolder(const std::string& folder) {
    if (const char* was = std::getenv("HOME")) was_ = was;
    setenv("HOME", folder.c_str(), 1);
  }
  // Put back in the destructor, so that an early end of the test restores HOME as well.
  ~HomeFolder() {
    if (was_) {
      setenv("HOME", was_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  // Each copy would restore HOME once more, perhaps after somebody else had set it.
  HomeFolder(const HomeFolder&) = delete;
  HomeFolder& operator=(const HomeFolder&) = delete;

 private:
  // Empty when HOME was not set at all. That differs from a HOME set to "", which is put back as
  // "".
  std::optional<std::string> was_;
};

// The table mixes drive letters, both separators and letter case, and expects the same answer as
// for the plain path. A drive name is only another spelling and may not add any rights.
TEST(FlashSandbox, WindowsAbsoluteNamesGoThroughTheDriveTableInsideTheGrant) {
  Home home;
  // Declared after home, so it is destroyed first: HOME is restored before the folder it names is
  // deleted.
  HomeFolder drive(home.path(""));  // D:\home\movie.swf is <root>/home/movie.swf
  // A name as the player's local scheme gives it: the path of file:///D:/… or of a movie's
  // D:\…, its separators as the movie wrote them.
  auto named = [&](std::string name) {
    // C: names start from the top of the real disk, so the temporary root is put in after the
    // letter: "C:/home/Data.TXT" becomes "/C:<root>/home/Data.TXT". D: names need nothing, because
    // that drive already begins at the root.
    if (name.rfind("C:", 0) == 0) name = "C:" + home.path(name.substr(2));
    return "/" + name;
  };
  struct Case {
    const char* opened;
    const char* file;
    bool read;
  };
  const Case cases[] = {
      {"/home/movie.swf", "D:\\home\\data.txt", true},
      {"/home/movie.swf", "d:/home/sub/deep.txt", true},
      {"/home/movie.swf", "D:/Home/SUB/Deep.TXT", true},
      {"/home/movie.swf", "C:/home/Data.TXT", true},
      {"/home/movie.swf", "C:\\home\\data.txt", true},
      // Outside the grant, hidden, through a link out or above it: refused as the exact name is.
      {"/home/movie.swf", "D:\\other\\secret.txt", false},
      {"/home/movie.swf", "D:/Other/Secret.TXT", false},
      {"/home/movie.swf", "D:\\home\\..\\other\\secret.txt", false},
      {"/home/movie.swf", "D:/home/.ssh/id_rsa", false},
      {"/home/movie.swf", "D:/home/link.txt", false},
      {"/home/movie.swf", "C:/other/secret.txt", false},
      {"/home/sub/inner.swf", "D:/home/data.txt", false},
      {"/home/net.swf", "D:/home/data.txt", false},
      // A letter no drive has, and a drive-relative name, are no drive's names.
      {"/home/movie.swf", "Q:/home/data.txt", false},
      {"/home/movie.swf", "D:home/data.txt", false},
      // The movie itself opened by its Windows name, in another case too.
      {"D:/home/movie.swf", "D:/home/data.txt", true},
      {"D:/Home/MOVIE.SWF", "D:/home/Sub/Deep.txt", true},
      {"D:/Home/MOVIE.SWF", "D:/other/secret.txt", false},
      {"D:/Home/Sub/Inner.SWF", "D:/HOME/Data.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.opened) + " reads " + c.file);
    std::string opened = c.opened[0] == '/' ? home.uri(c.opened) : "file://" + named(c.opened);
    auto grant = flash::grantForAddress(opened);
    // The movie exists in every row, so it must get some grant. Without this check a movie that
    // was not found would make all the "false" rows pass for nothing.
    EXPECT_NE(grant.sandbox(), flash::Sandbox::None);
    EXPECT_EQ(grant.playerMayRead(named(c.file)), c.read);
  }
  // A page embeds a movie by its Windows name only inside its folder.
  auto page = flash::grantForAddress(home.uri("/home/page.html"));
  // Wrong case and backslashes at once, and still the file sub/inner.swf inside the page's folder.
  EXPECT_TRUE(
      flash::pageMayEmbed(page, home.uri("/home/page.html"), named("D:\\home\\Sub\\INNER.swf")));
  // The first refusal is for the place, since the movie exists but lies outside the folder. The
  // second is for the kind of file, since data.txt lies inside but is no movie.
  EXPECT_FALSE(flash::pageMayEmbed(page, home.uri("/home/page.html"), named("D:/other/movie.swf")));
  EXPECT_FALSE(flash::pageMayEmbed(page, home.uri("/home/page.html"), named("D:/home/data.txt")));
}

// One grant, made for the opened page, is asked about each row. Unlike a movie opened through a
// link, linked.swf is refused here because its target lies outside the page's folder.
TEST(FlashSandbox, ALocalPageEmbedsOnlyTheSwfsOfItsFolder) {
  Home home;
  auto grant = flash::grantForAddress(home.uri("/home/page.html"));
  EXPECT_EQ(grant.sandbox(), flash::Sandbox::LocalPage);
  struct Case {
    const char* page;
    const char* file;
    bool embed;
  };
  const Case cases[] = {
      {"/home/page.html", "/home/movie.swf", true},
      {"/home/page.html", "/home/sub/inner.swf", true},
      {"/home/page.html", "/home/data.txt", false},
      {"/home/page.html", "/home/.ssh/id_rsa", false},
      {"/home/page.html", "/other/movie.swf", false},
      {"/home/page.html", "/home/linked.swf", false},
      {"/home/page.html", "/home/fifo.swf", false},
      {"/home/page.html", "/home/MOVIE.swf", true},
      {"/home/page.html", "/home/SUB/Inner.SWF", true},
      {"/home/page.html", "/OTHER/Movie.swf", false},
      {"/home/page.html", "/home/Linked.SWF", false},
      {"/home/page.html", "/home/Fifo.SWF", false},
      // Another page than the one opened, elsewhere on the disk.
      {"/other/secret.txt", "/home/movie.swf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " embeds " + c.file);
    // The page asking is passed separately from the grant. The last row uses this: the grant
    // belongs to page.html, but another file claims to be the page, and the movie is refused
    // although page.html could embed it.
    EXPECT_EQ(flash::pageMayEmbed(grant, home.uri(c.page), home.path(c.file)), c.embed);
    // Being allowed to embed a movie does not let the page's own grant read it, so this holds for
    // the "true" rows too.
    EXPECT_FALSE(grant.playerMayRead(home.path(c.file)));
  }
}

TEST(FlashSandbox, AnHttpMovieFetchesFromItsOwnServerOnly) {
  auto grant = flash::grantForAddress("http://127.0.0.1:8000/t/a.swf");
  EXPECT_EQ(grant.sandbox(), flash::Sandbox::Remote);
  struct Case {
    const char* uri;
    bool fetch;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8000/t/data.txt", true},
      {"http://127.0.0.1:8000/other?x=1", true},
      {"HTTP://127.0.0.1:8000/x", true},
      {"http://127.0.0.1:8001/t/data.txt", false},
      {"https://127.0.0.1:8000/t/data.txt", false},
      {"http://localhost:8000/t/data.txt", false},
      {"http://127.0.0.1/t/data.txt", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(flash::mayFetch(grant, c.uri), c.fetch);
  }
  // A movie from a server gets nothing from the disk.
  EXPECT_FALSE(grant.playerMayRead("/etc/passwd"));
  // An address that is not a movie grants nothing at all.
  for (const char* other :
       {"http://127.0.0.1:8000/page.html", "ftp://127.0.0.1/a.swf", "about:blank", ""}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(flash::grantForAddress(other).sandbox(), flash::Sandbox::None);
    // The address asked for is one that the movie above was allowed to fetch, so the refusal comes
    // from the opened address alone.
    EXPECT_FALSE(
        flash::mayFetch(flash::grantForAddress(other), "http://127.0.0.1:8000/t/data.txt"));
  }
}

// ---- The fetcher's stream cap. ----

namespace {

// What one run of the read loop saw. A finished run sets at most one of the three flags; if all
// stay false, the read failed with some other error.
struct Outcome {
  std::int64_t bytes = 0;
  std::string got;
  bool tooLarge = false;
  bool cancelled = false;
  bool ended = false;
};

// The state shared by the callbacks of one run. It lives on the stack of readAll, which is enough
// because the main loop there returns only after the last callback.
struct Reader {
  GInputStream* stream;
  GMainLoop* loop;
  Outcome outcome;
  // Its size is the most that one read can bring, which is where the 1000 bytes expected of a
  // cancelled run come from.
  char buffer[1000];
  // Null means that the run is read to its end or to its error.
  GCancellable* cancelAfterFirst = nullptr;
};

// Declared early because the two functions call each other: each finished read starts the next
// one.
void readNext(Reader* r);

// Takes the result of one read. A negative count is an error and zero is the end of the stream,
// and both stop the loop; a positive count is stored and another read follows.
void onRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto* r = static_cast<Reader*>(data);
  GError* error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (n < 0) {
    r->outcome.tooLarge = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_MESSAGE_TOO_LARGE);
    r->outcome.cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    g_main_loop_quit(r->loop);
  } else if (n == 0) {
    r->outcome.ended = true;
    g_main_loop_quit(r->loop);
  } else {
    r->outcome.bytes += n;
    // The bytes are copied out before the next read, which reuses the same buffer.
    r->outcome.got.append(r->buffer, static_cast<std::size_t>(n));
    // Happens after the chunk is counted and before the next read starts, so exactly one chunk
    // gets through. Cancelling again later would change nothing.
    if (r->cancelAfterFirst) g_cancellable_cancel(r->cancelAfterFirst);
    readNext(r);
  }
}

void readNext(Reader* r) {
  // No cancellable is given to the read itself. A cancelled run can therefore end only through the
  // one handed to newCappedStream, which is the path under test.
  g_input_stream_read_async(r->stream, r->buffer, sizeof r->buffer, G_PRIORITY_DEFAULT, nullptr,
                            onRead, r);
}

// prefix: how many of the size bytes the program read ahead and hands over with the stream.
Outcome readAll(std::size_t size, std::int64_t most, bool cancel = false, std::size_t prefix = 0) {
  std::string data(size, 'x');
  // The letters a to w repeat every 23 bytes. As 23 does not divide the chunk size (1000 leaves
  // 11), a chunk that is lost, doubled or swapped shifts the pattern and shows up in a comparison.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 23);
  // The min keeps the start inside the string, since substr throws for a start past the end. With
  // size 5000 and prefix 2500, each part gets 2500 bytes.
  std::string rest = data.substr(std::min(prefix, size));
  // The stream frees its data with g_free, so it gets a copy of its own and not the string's
  // memory.
  GInputStream* base = g_memory_input_stream_new_from_data(
      g_memdup2(rest.data(), rest.size()), static_cast<gssize>(rest.size()), g_free);
  GCancellable* cancellable = g_cancellable_new();
  GInputStream* capped =
      flash::newCappedStream(base, cancellable, most, data.substr(0, std::min(prefix, size)));
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The fields are filled in the order of the struct: stream, loop, an empty outcome, a zeroed
  // buffer, and the cancellable only if this run is to be cancelled.
  Reader r{capped, loop, {}, {}, cancel ? cancellable : nullptr};
  readNext(&r);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  // Both references to the streams go first, while the one to the cancellable is kept so that its
  // state can still be asked.
  g_object_unref(capped);
  g_object_unref(base);
  // The stream's download is over once the stream is gone.
  EXPECT_TRUE(g_cancellable_is_cancelled(cancellable));
  g_object_unref(cancellable);
  return r.outcome;
}

}  // namespace

// The limit itself is still allowed: 100 bytes with a limit of 100 end normally, 101 fail. The
// other rows put the limit inside a later chunk, above the size, and at a single byte.
TEST(FlashFetcher, AStreamStopsAtItsLimitAndWhenCancelled) {
  struct Case {
    std::size_t size;
    std::int64_t most;
    bool tooLarge;
  };
  const Case cases[] = {
      {0, 100, false},    {100, 100, false},   {101, 100, true},
      {5000, 4096, true}, {4096, 5000, false}, {100000, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, at most " + std::to_string(c.most));
    Outcome o = readAll(c.size, c.most);
    EXPECT_EQ(o.tooLarge, c.tooLarge);
    EXPECT_EQ(o.ended, !c.tooLarge);
    // Holds for the failing rows too: the error may not come after too many bytes were already
    // handed out.
    EXPECT_LE(o.bytes, c.most);
    if (!c.tooLarge) {
      EXPECT_EQ(o.bytes, static_cast<std::int64_t>(c.size));
    }
  }
  // The limit of 1048576 is far above the 100000 bytes, so only the cancelling can stop this run.
  Outcome cancelled = readAll(100000, 1 << 20, true);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_EQ(cancelled.bytes, 1000);
}

// The rows split the data between prefix and stream in different ways. With 5000, 2500 and 4999
// neither part alone passes the limit but their sum does; with 3000, 3000 and 2999 the prefix
// alone is already too much and the stream behind it is empty.
TEST(FlashFetcher, WhatWasReadAheadComesFirstAndCountsTowardsTheLimit) {
  struct Case {
    std::size_t size, prefix;
    std::int64_t most;
    bool tooLarge;
  };
  const Case cases[] = {
      {5000, 2500, 5000, false}, {5000, 5000, 5000, false}, {5000, 1, 5000, false},
      {5000, 2500, 4999, true},  {5000, 4999, 4000, true},  {3000, 3000, 2999, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.prefix) +
                 " read ahead, at most " + std::to_string(c.most));
    Outcome o = readAll(c.size, c.most, false, c.prefix);
    EXPECT_EQ(o.tooLarge, c.tooLarge);
    EXPECT_LE(o.bytes, c.most);
    // The same pattern as in readAll, built again here to compare with.
    std::string whole(c.size, 'x');
    for (std::size_t i = 0; i < c.size; ++i) whole[i] = static_cast<char>('a' + i % 23);
    if (!c.tooLarge) {
      EXPECT_EQ(o.got, whole);  // in order, nothing twice
    }
  }
}

// Each variable is judged on its own: a value that is zero, negative, empty or followed by letters
// gives the default, and the other one keeps its effect. In the last row the megabytes, shifted
// left by 20 bits, would not fit in 64 bits, so 512 MB applies while the 1 second is kept.
TEST(FlashFetcher, LimitsComeFromTheEnvironmentWhenSane) {
  struct Case {
    const char* mb;
    const char* seconds;
    std::int64_t bytes;
    unsigned stall;
  };
  const Case cases[] = {
      {nullptr, nullptr, std::int64_t{512} << 20, 30},
      {"8", "5", std::int64_t{8} << 20, 5},
      {"0", "-3", std::int64_t{512} << 20, 30},
      {"12abc", "", std::int64_t{512} << 20, 30},
      {"99999999999999", "1", std::int64_t{512} << 20, 1},
  };
  for (const auto& c : cases) {
    // The null check is needed because a std::string cannot be made from a null pointer.
    SCOPED_TRACE(std::string(c.mb ? c.mb : "unset") + " MB, " + (c.seconds ? c.seconds : "unset") +
                 " s");
    // Both variables are set or cleared in each row, so nothing is left over from the row before.
    for (auto [name, value] : {std::pair{"ZELMORA_FLASH_FETCH_LIMIT_MB", c.mb},
                               std::pair{"ZELMORA_FLASH_FETCH_STALL_SECONDS", c.seconds}}) {
      if (value) {
        g_setenv(name, value, TRUE);
      } else {
        g_unsetenv(name);
      }
    }
    auto limits = flash::FetchLimits::fromEnvironment();
    EXPECT_EQ(limits.maxBytes, c.bytes);
    EXPECT_EQ(limits.stallSeconds, c.stall);
  }
  // The last row leaves both set; cleared here so that later tests in this process start without
  // them.
  g_unsetenv("ZELMORA_FLASH_FETCH_LIMIT_MB");
  g_unsetenv("ZELMORA_FLASH_FETCH_STALL_SECONDS");
}
