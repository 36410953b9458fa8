// The rules of the Flash piece, without a display: which addresses are SWFs, the player address
// and back, which files a movie or a page may reach, and the fetcher's stream limit.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/gtk/flash/flash-internal.h"
#include "platform/gtk/flash/flash.h"

namespace flash = zelmora::gtk::flash;
using namespace std::string_literals;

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
  EXPECT_EQ(
      flash::playerPageFor("file:///a/b.swf").rfind(std::string(flash::kLocalScheme) + ":", 0), 0u);
  EXPECT_EQ(
      flash::playerPageFor("http://h/b.swf").rfind(std::string(flash::kPublicScheme) + ":", 0), 0u);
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

// ---- The local sandbox: which movie gets which, from a real folder on disk. ----

namespace {

std::string swfHeader(char signature, std::string body) {
  std::uint32_t length = static_cast<std::uint32_t>(8 + body.size());
  std::string out{signature, 'W', 'S', '\x0a'};
  for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
  return out + body;
}

// The stage rectangle of a 550x400 movie (15 bits a field), the frame rate and count.
const std::string kStage =
    std::string("\x78\x00\x05\x5f\x00\x00\x0f\xa0\x00", 9) + std::string("\x00\x18\x01\x00", 4);

std::string shortTag(unsigned code, const std::string& body) {
  unsigned header = code << 6 | static_cast<unsigned>(body.size());
  return std::string{static_cast<char>(header & 0xFF), static_cast<char>(header >> 8)} + body;
}

std::string longTag(unsigned code, const std::string& body) {
  unsigned header = code << 6 | 0x3F;
  std::string out{static_cast<char>(header & 0xFF), static_cast<char>(header >> 8)};
  for (int i = 0; i < 4; ++i) out += static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return out + body;
}

std::string attributes(unsigned char flags) {
  return std::string{static_cast<char>(flags), 0, 0, 0};
}

std::string deflate(const std::string& data) {
  GZlibCompressor* zlib = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_ZLIB, -1);
  std::string out(data.size() + 64, '\0');
  gsize read = 0, written = 0;
  g_converter_convert(G_CONVERTER(zlib), data.data(), data.size(), out.data(), out.size(),
                      G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
  g_object_unref(zlib);
  out.resize(written);
  return out;
}

}  // namespace

TEST(FlashSandbox, UseNetworkComesOnlyFromAFirstFileAttributesTag) {
  const std::string background = shortTag(9, std::string("\x20\x60\xc0", 3));
  struct Case {
    const char* name;
    std::string swf;
    bool network;
  };
  const Case cases[] = {
      {"plain, UseNetwork", swfHeader('F', kStage + shortTag(69, attributes(0x01)) + background),
       true},
      {"plain, no flags", swfHeader('F', kStage + shortTag(69, attributes(0x00)) + background),
       false},
      {"plain, ActionScript 3 and UseNetwork",
       swfHeader('F', kStage + shortTag(69, attributes(0x09))), true},
      {"plain, metadata but no UseNetwork", swfHeader('F', kStage + shortTag(69, attributes(0x18))),
       false},
      {"long tag header", swfHeader('F', kStage + longTag(69, attributes(0x01))), true},
      {"no FileAttributes", swfHeader('F', kStage + background), false},
      {"FileAttributes not first",
       swfHeader('F', kStage + background + shortTag(69, attributes(0x01))), false},
      {"zlib, UseNetwork",
       swfHeader('C', deflate(kStage + shortTag(69, attributes(0x01)) + background)), true},
      {"zlib, no flags", swfHeader('C', deflate(kStage + shortTag(69, attributes(0x00)))), false},
      {"zlib, broken stream", swfHeader('C', std::string(40, '\x55')), false},
      // Bytes that would read as UseNetwork if taken for a plain movie.
      {"LZMA is not read", swfHeader('Z', kStage + shortTag(69, attributes(0x01))), false},
      {"cut inside the tag",
       swfHeader('F', kStage + shortTag(69, attributes(0x01))).substr(0, 8 + 13 + 2), false},
      {"header only", swfHeader('F', ""), false},
      {"not a SWF", std::string("GIF89a\x01\x00\x01\x00\x01\x01\x01\x01\x01\x01\x01\x01\x01", 19),
       false},
      {"empty", std::string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flash::swfUsesNetwork(c.swf), c.network);
  }
}

namespace {

// A home folder with a tutorial, a planted key, a link out and a folder beside it.
class Home {
 public:
  Home() {
    char pattern[] = "/tmp/zelmora-flash-test-XXXXXX";
    root_ = g_mkdtemp(pattern);
    for (const char* dir : {"/home", "/home/.ssh", "/home/sub", "/home/sub/.hidden", "/other"})
      g_mkdir_with_parents((root_ + dir).c_str(), 0700);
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
    symlink((root_ + "/other/secret.txt").c_str(), (root_ + "/home/link.txt").c_str());
    symlink((root_ + "/other/movie.swf").c_str(), (root_ + "/home/linked.swf").c_str());
    mkfifo((root_ + "/home/fifo.swf").c_str(), 0600);
  }
  ~Home() {
    std::string command = "rm -rf '" + root_ + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  std::string path(const std::string& name) const { return root_ + name; }
  std::string uri(const std::string& name) const {
    char* text = g_filename_to_uri(path(name).c_str(), nullptr, nullptr);
    std::string out = text;
    g_free(text);
    return out;
  }

 private:
  void write(const std::string& name, const std::string& data) {
    ASSERT_TRUE(g_file_set_contents(path(name).c_str(), data.data(),
                                    static_cast<gssize>(data.size()), nullptr));
  }
  std::string root_;
};

}  // namespace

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
    std::string opened =
        std::string(c.opened) == "/nothing.swf" ? "file:///nothing.swf" : home.uri(c.opened);
    auto grant = flash::Grant::forAddress(opened);
    EXPECT_EQ(grant.playerMayRead(home.path(c.file)), c.read);
    // Never the fetcher, never a page's embedding.
    EXPECT_FALSE(grant.mayFetch("http://127.0.0.1/" + std::string(c.file)));
    EXPECT_FALSE(grant.pageMayEmbed(home.uri("/home/page.html"), home.path(c.file)));
  }
  EXPECT_EQ(flash::Grant::forAddress(home.uri("/home/movie.swf")).sandbox(),
            flash::Sandbox::LocalWithFilesystem);
  EXPECT_EQ(flash::Grant::forAddress(home.uri("/home/net.swf")).sandbox(),
            flash::Sandbox::LocalWithNetwork);
  EXPECT_EQ(flash::Grant::forAddress("file:///nothing.swf").sandbox(), flash::Sandbox::None);
  EXPECT_EQ(flash::Grant::forAddress(home.uri("/home/fifo.swf")).sandbox(), flash::Sandbox::None);
}

TEST(FlashSandbox, ALocalPageEmbedsOnlyTheSwfsOfItsFolder) {
  Home home;
  auto grant = flash::Grant::forAddress(home.uri("/home/page.html"));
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
    EXPECT_EQ(grant.pageMayEmbed(home.uri(c.page), home.path(c.file)), c.embed);
    EXPECT_FALSE(grant.playerMayRead(home.path(c.file)));
  }
}

TEST(FlashSandbox, AnHttpMovieFetchesFromItsOwnServerOnly) {
  auto grant = flash::Grant::forAddress("http://127.0.0.1:8000/t/a.swf");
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
    EXPECT_EQ(grant.mayFetch(c.uri), c.fetch);
  }
  EXPECT_FALSE(grant.playerMayRead("/etc/passwd"));
  // An address that is not a movie grants nothing at all.
  for (const char* other :
       {"http://127.0.0.1:8000/page.html", "ftp://127.0.0.1/a.swf", "about:blank", ""}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(flash::Grant::forAddress(other).sandbox(), flash::Sandbox::None);
    EXPECT_FALSE(flash::Grant::forAddress(other).mayFetch("http://127.0.0.1:8000/t/data.txt"));
  }
}

// ---- The fetcher's stream cap. ----

namespace {

struct Outcome {
  std::int64_t bytes = 0;
  std::string got;
  bool tooLarge = false;
  bool cancelled = false;
  bool ended = false;
};

struct Reader {
  GInputStream* stream;
  GMainLoop* loop;
  Outcome outcome;
  char buffer[1000];
  GCancellable* cancelAfterFirst = nullptr;
};

void readNext(Reader* r);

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
    r->outcome.got.append(r->buffer, static_cast<std::size_t>(n));
    if (r->cancelAfterFirst) g_cancellable_cancel(r->cancelAfterFirst);
    readNext(r);
  }
}

void readNext(Reader* r) {
  g_input_stream_read_async(r->stream, r->buffer, sizeof r->buffer, G_PRIORITY_DEFAULT, nullptr,
                            onRead, r);
}

// prefix: how many of the size bytes the program read ahead and hands over with the stream.
Outcome readAll(std::size_t size, std::int64_t most, bool cancel = false, std::size_t prefix = 0) {
  std::string data(size, 'x');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + i % 23);
  std::string rest = data.substr(std::min(prefix, size));
  GInputStream* base = g_memory_input_stream_new_from_data(
      g_memdup2(rest.data(), rest.size()), static_cast<gssize>(rest.size()), g_free);
  GCancellable* cancellable = g_cancellable_new();
  GInputStream* capped =
      flash::newCappedStream(base, cancellable, most, data.substr(0, std::min(prefix, size)));
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Reader r{capped, loop, {}, {}, cancel ? cancellable : nullptr};
  readNext(&r);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  g_object_unref(capped);
  g_object_unref(base);
  // The stream's download is over once the stream is gone.
  EXPECT_TRUE(g_cancellable_is_cancelled(cancellable));
  g_object_unref(cancellable);
  return r.outcome;
}

}  // namespace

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
    EXPECT_LE(o.bytes, c.most);
    if (!c.tooLarge) {
      EXPECT_EQ(o.bytes, static_cast<std::int64_t>(c.size));
    }
  }
  Outcome cancelled = readAll(100000, 1 << 20, true);
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_EQ(cancelled.bytes, 1000);
}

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
    std::string whole(c.size, 'x');
    for (std::size_t i = 0; i < c.size; ++i) whole[i] = static_cast<char>('a' + i % 23);
    if (!c.tooLarge) {
      EXPECT_EQ(o.got, whole);  // in order, nothing twice
    }
  }
}

namespace {

struct PageRead {
  GMainLoop* loop;
  char buffer[64];
  gssize n = -2;
  bool cancelled = false;
};

void onPageRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto* r = static_cast<PageRead*>(data);
  GError* error = nullptr;
  r->n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  r->cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_clear_error(&error);
  g_main_loop_quit(r->loop);
}

int pagesGone = 0;
void countGone(GInputStream*) { ++pagesGone; }

// Runs the main loop until the read ends or a few idle rounds went by; true when it ended.
bool readEnds(PageRead& r, GInputStream* page, GCancellable* cancellable) {
  r.n = -2;
  g_input_stream_read_async(page, r.buffer, sizeof r.buffer, G_PRIORITY_DEFAULT, cancellable,
                            onPageRead, &r);
  for (int i = 0; i < 20 && r.n == -2; ++i) g_main_context_iteration(nullptr, FALSE);
  return r.n != -2;
}

}  // namespace

TEST(FlashPlayerPage, ItsEndWaitsForTheMovieAndAPageLeftEarlyIsTold) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  PageRead r{loop, {}};
  pagesGone = 0;

  // The start at once; a read then waits until the rest comes, then the page ends.
  GInputStream* page = flash::newHeldPage("<p>loading", countGone);
  ASSERT_TRUE(readEnds(r, page, nullptr));
  EXPECT_EQ(std::string(r.buffer, static_cast<std::size_t>(r.n)), "<p>loading");
  EXPECT_FALSE(readEnds(r, page, nullptr));
  flash::completeHeldPage(page, "<meta>");
  for (int i = 0; i < 20 && r.n == -2; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(std::string(r.buffer, static_cast<std::size_t>(std::max<gssize>(r.n, 0))), "<meta>");
  ASSERT_TRUE(readEnds(r, page, nullptr));
  EXPECT_EQ(r.n, 0);
  g_object_unref(page);
  EXPECT_EQ(pagesGone, 0);

  // Left while its end was awaited: the waiting read ends cancelled, and the program is told.
  page = flash::newHeldPage("<p>loading", countGone);
  GCancellable* cancellable = g_cancellable_new();
  ASSERT_TRUE(readEnds(r, page, cancellable));
  EXPECT_FALSE(readEnds(r, page, cancellable));
  g_cancellable_cancel(cancellable);
  for (int i = 0; i < 20 && r.n == -2; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_TRUE(r.cancelled);
  g_object_unref(page);
  EXPECT_EQ(pagesGone, 1);
  g_object_unref(cancellable);
  g_main_loop_unref(loop);
}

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
    SCOPED_TRACE(std::string(c.mb ? c.mb : "unset") + " MB, " + (c.seconds ? c.seconds : "unset") +
                 " s");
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
  g_unsetenv("ZELMORA_FLASH_FETCH_LIMIT_MB");
  g_unsetenv("ZELMORA_FLASH_FETCH_STALL_SECONDS");
}

// ---- What a movie's drawing needs: the renderer is chosen by it. ----

namespace {

// Packs bit fields most significant bit first, as the format's records are.
class BitWriter {
 public:
  BitWriter& ub(unsigned value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) {
      acc_ = static_cast<unsigned char>(acc_ << 1 | ((value >> i) & 1));
      if (++n_ == 8) {
        out_ += static_cast<char>(acc_);
        acc_ = 0;
        n_ = 0;
      }
    }
    return *this;
  }
  std::string bytes() {
    if (n_) ub(0, 8 - n_);
    return out_;
  }

 private:
  std::string out_;
  unsigned char acc_ = 0;
  unsigned n_ = 0;
};

// A matrix that scales, rotates and moves, so a reader must get every field's width right.
std::string fullMatrix() {
  return BitWriter()
      .ub(1, 1)
      .ub(17, 5)
      .ub(0x10000, 17)
      .ub(0x10000, 17)
      .ub(1, 1)
      .ub(3, 5)
      .ub(1, 3)
      .ub(2, 3)
      .ub(12, 5)
      .ub(400, 12)
      .ub(300, 12)
      .bytes();
}

// A colour transform with both terms at 9 bits.
std::string fullColourTransform() {
  BitWriter b;
  b.ub(1, 1).ub(1, 1).ub(9, 4);
  for (int i = 0; i < 8; ++i) b.ub(0x80, 9);
  return b.bytes();
}

std::string u16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// PlaceObject3 of character 1 at depth 1: flags, then what they say, then filters and blend.
std::string place3(unsigned flags1, unsigned flags2, const std::string& fields,
                   const std::string& effects) {
  return longTag(70, std::string{static_cast<char>(flags1), static_cast<char>(flags2)} + u16(1) +
                         fields + effects);
}

std::string blend(unsigned mode) { return place3(0x06, 0x02, u16(1) + fullMatrix(), {char(mode)}); }

std::string filters(unsigned id) {
  // One filter: the id and the blur filter's 13 bytes (what follows is not read).
  return place3(0x06, 0x01, u16(1) + fullMatrix(),
                std::string{1, static_cast<char>(id)} + std::string(13, '\x10'));
}

std::string sprite(const std::string& tags) {
  return longTag(39, u16(5) + u16(1) + tags + shortTag(1, "") + shortTag(0, ""));
}

// DefineButton2 with one record; flags add its filter list (0x10) and blend mode (0x20).
std::string button(unsigned flags, const std::string& effects) {
  std::string record = std::string{static_cast<char>(0x0F | flags)} + u16(1) + u16(1) +
                       fullMatrix() + fullColourTransform() + effects;
  return longTag(34, u16(7) + std::string(1, '\0') + u16(0) + record + std::string(1, '\0'));
}

std::string doAction(const std::string& names) {
  // ActionConstantPool with the names, then the end of the actions.
  return longTag(12, std::string("\x88", 1) + u16(2 + names.size()) + u16(1) + names + '\0' +
                         std::string(1, '\0'));
}

// A plain movie's tags around the tags under test.
std::string movie(const std::string& tags, char signature = 'F') {
  std::string body =
      kStage + shortTag(69, attributes(0)) + shortTag(9, std::string("\x20\x60\xc0", 3)) +
      shortTag(26, "\x06\x01\x00\x01\x00\x00") + tags + shortTag(1, "") + shortTag(0, "");
  return swfHeader(signature, signature == 'C' ? deflate(body) : body);
}

// A DefineShape3 (or another kind by code) of a 100x100 twips rectangle with these fill
// styles and one line style; records may bring in new styles (a StateNewStyles change).
std::string shape(unsigned code, const std::string& fills, const std::string& newStyles = {}) {
  std::string stage = BitWriter().ub(8, 5).ub(0, 8).ub(100, 8).ub(0, 8).ub(100, 8).bytes();
  std::string body = u16(3) + stage;
  if (code == 83) body += stage + std::string(1, '\0');
  // Line colours carry alpha from the third kind of shape on.
  std::string line = code == 83   ? u16(20) + std::string("\x00\x00\xff\x00\x00\xff", 6)
                     : code == 32 ? u16(20) + std::string("\xff\x00\x00\xff", 4)
                                  : u16(20) + std::string("\xff\x00\x00", 3);
  body += fills + std::string(1, '\1') + line;
  BitWriter records;
  records.ub(2, 4).ub(1, 4);                                         // fill and line index bits
  records.ub(0, 1).ub(0x03, 5).ub(1, 5).ub(0, 1).ub(0, 1).ub(1, 2);  // move, fill 0
  records.ub(1, 1).ub(1, 1).ub(5, 4).ub(0, 1).ub(0, 1).ub(100, 7);   // a straight edge
  if (!newStyles.empty()) {
    records.ub(0, 1).ub(0x10, 5);
    body += records.bytes() + newStyles + BitWriter().ub(2, 4).ub(1, 4).ub(0, 1).ub(0, 5).bytes();
  } else {
    records.ub(0, 1).ub(0, 5);
    body += records.bytes();
  }
  return longTag(code, body);
}

std::string solidFill() { return std::string("\x00\x10\x20\x30\xff", 5); }
std::string bitmapFill(unsigned type) {
  return std::string(1, static_cast<char>(type)) + u16(9) + fullMatrix();
}
std::string gradientFill() {
  // A focal radial gradient of two colours.
  return std::string("\x13", 1) + fullMatrix() + "\x02"s + "\x00\x10\x20\x30\xff"s +
         "\xff\x30\x20\x10\xff"s + u16(0x80);
}
std::string fills(std::initializer_list<std::string> styles) {
  std::string out(1, static_cast<char>(styles.size()));
  for (const auto& s : styles) out += s;
  return out;
}

}  // namespace

TEST(FlashMovieScan, EffectsCanvasDrawsWrongAreFoundWhereverTheyAre) {
  using flash::MovieDrawing;
  struct Case {
    const char* name;
    std::string swf;
    MovieDrawing drawing;
    const char* reason;  // a part of it
  };
  const std::string named =
      u16(1) + fullMatrix() + fullColourTransform() + u16(3) + "lesson" + '\0' + u16(9);
  const Case cases[] = {
      {"plain", movie(""), MovieDrawing::Plain, "nothing"},
      {"plain, zlib", movie("", 'C'), MovieDrawing::Plain, "nothing"},
      {"a blur filter", movie(filters(1)), MovieDrawing::Effects, "blur filter"},
      {"a glow filter, zlib", movie(filters(2), 'C'), MovieDrawing::Effects, "glow filter"},
      {"a colour matrix", movie(filters(6)), MovieDrawing::Effects, "colour matrix"},
      {"subtract", movie(blend(9)), MovieDrawing::Effects, "subtract"},
      {"invert", movie(blend(10)), MovieDrawing::Effects, "invert"},
      {"alpha", movie(blend(11)), MovieDrawing::Effects, "alpha"},
      {"erase", movie(blend(12)), MovieDrawing::Effects, "erase"},
      {"an unknown blend mode", movie(blend(40)), MovieDrawing::Effects, "blend mode"},
      // Those canvas draws by their formula.
      {"normal", movie(blend(1)), MovieDrawing::Plain, "nothing"},
      {"layer", movie(blend(2)), MovieDrawing::Plain, "nothing"},
      {"multiply, difference, hardlight", movie(blend(3) + blend(7) + blend(14)),
       MovieDrawing::Plain, "nothing"},
      {"erase after every field of a placement",
       movie(place3(0x7E, 0x02, named, std::string(1, '\x0c'))), MovieDrawing::Effects, "erase"},
      {"a class name before the fields",
       movie(place3(0x06, 0x0A, "Lesson\0"s + u16(1) + fullMatrix(), std::string(1, '\x0a'))),
       MovieDrawing::Effects, "invert"},
      {"an empty filter list, then erase",
       movie(place3(0x06, 0x03, u16(1) + fullMatrix(), std::string("\x00\x0c", 2))),
       MovieDrawing::Effects, "erase"},
      {"an empty filter list, normal",
       movie(place3(0x06, 0x03, u16(1) + fullMatrix(), std::string("\x00\x01", 2))),
       MovieDrawing::Plain, "nothing"},
      {"cacheAsBitmap", movie(place3(0x06, 0x04, u16(1) + fullMatrix(), std::string(1, '\1'))),
       MovieDrawing::Effects, "cacheAsBitmap"},
      {"a placement without effects", movie(place3(0x06, 0x00, u16(1) + fullMatrix(), "")),
       MovieDrawing::Plain, "nothing"},
      {"a blur inside a sprite", movie(sprite(filters(1))), MovieDrawing::Effects, "blur"},
      {"erase two sprites deep", movie(sprite(sprite(blend(12)))), MovieDrawing::Effects, "erase"},
      {"a plain sprite", movie(sprite(blend(3))), MovieDrawing::Plain, "nothing"},
      {"a button with a filter", movie(button(0x10, std::string{1, 2} + std::string(15, '\0'))),
       MovieDrawing::Effects, "glow"},
      {"a button in erase mode", movie(button(0x20, std::string(1, '\x0c'))), MovieDrawing::Effects,
       "erase"},
      {"a plain button", movie(button(0, "")), MovieDrawing::Plain, "nothing"},
      {"script sets filters", movie(doAction("filters")), MovieDrawing::Effects, "filters"},
      {"script sets blendMode in capitals", movie(doAction("BLENDMODE"), 'C'),
       MovieDrawing::Effects, "blendMode"},
      {"script draws into a BitmapData",
       movie(longTag(82, std::string(4, '\0') + "flash.display\0BitmapData"s)),
       MovieDrawing::Effects, "BitmapData"},
      {"script loads another movie", movie(doAction("loadMovie")), MovieDrawing::Effects,
       "loadMovie"},
      {"script sets filters in a sprite's init",
       movie(longTag(59, u16(5) + "\x96\x09\x00\x00"
                                  "filters\0"s)),
       MovieDrawing::Effects, "filters"},
      {"a script of other names", movie(doAction("gotoAndPlay")), MovieDrawing::Plain, "nothing"},
      {"a shape of solid and gradient fills",
       movie(shape(32, fills({solidFill(), gradientFill()}))), MovieDrawing::Plain, "nothing"},
      {"a bitmap fill without smoothing",
       movie(shape(32, fills({gradientFill(), bitmapFill(0x43)}))), MovieDrawing::Plain, "nothing"},
      {"a smoothed bitmap fill after a gradient",
       movie(shape(32, fills({gradientFill(), bitmapFill(0x41)}))), MovieDrawing::Effects,
       "smoothed bitmap"},
      {"a smoothed repeating bitmap, first kind of shape",
       movie(shape(2, fills({bitmapFill(0x40)}))), MovieDrawing::Effects, "smoothed bitmap"},
      {"a smoothed bitmap among a shape's new styles",
       movie(shape(22, fills({solidFill().substr(0, 4)}), fills({bitmapFill(0x41)}) + "\x00"s)),
       MovieDrawing::Effects, "smoothed bitmap"},
      {"plain new styles", movie(shape(22, fills({}), fills({bitmapFill(0x42)}) + "\x00"s)),
       MovieDrawing::Plain, "nothing"},
      {"a smoothed bitmap in a sprite's shape", movie(sprite(shape(83, fills({bitmapFill(0x41)})))),
       MovieDrawing::Effects, "smoothed bitmap"},
      {"smoothed video", movie(longTag(60, u16(4) + u16(10) + u16(320) + u16(240) + "\x01\x02"s)),
       MovieDrawing::Effects, "video"},
      {"video as it comes",
       movie(longTag(60, u16(4) + u16(10) + u16(320) + u16(240) + "\x00\x02"s)),
       MovieDrawing::Plain, "nothing"},
      {"imports", movie(longTag(71, "lib.swf\0"s + u16(1) + u16(0))), MovieDrawing::Effects,
       "imports"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flash::MovieScan scan = flash::scanMovie(c.swf);
    EXPECT_STREQ(flash::movieDrawingName(scan.drawing), flash::movieDrawingName(c.drawing));
    EXPECT_NE(scan.reason.find(c.reason), std::string::npos) << scan.reason;
  }
}

TEST(FlashMovieScan, AMovieThatCannotBeReadThroughIsUnknown) {
  using flash::MovieDrawing;
  struct Case {
    const char* name;
    std::string swf;
    std::size_t most;
  };
  std::string plain = movie(filters(1));
  std::string zeros(5 << 20, '\0');
  // Four kilobytes that inflate to 5 MB, read with a 1 MB cap; then past the default cap.
  std::string bomb = swfHeader('C', deflate(kStage + zeros));
  std::string big = swfHeader('C', deflate(kStage + std::string(flash::kMostScanned + 4096, '\0')));
  const Case cases[] = {
      {"LZMA", swfHeader('Z', kStage + shortTag(69, attributes(0))), flash::kMostScanned},
      {"cut short", plain.substr(0, plain.size() - 3), flash::kMostScanned},
      {"a tag past the end",
       swfHeader('F', kStage + longTag(70, "").substr(0, 2) + "\xff\xff\xff\x0f"s),
       flash::kMostScanned},
      {"zlib cut short", swfHeader('C', deflate(kStage + std::string(4000, 'x')).substr(0, 40)),
       flash::kMostScanned},
      {"zlib garbage", swfHeader('C', std::string(200, '\x55')), flash::kMostScanned},
      {"a zlib bomb under a small cap", bomb, std::size_t{1} << 20},
      {"a zlib bomb over the cap", big, flash::kMostScanned},
      {"too big, plain", swfHeader('F', kStage + zeros), std::size_t{1} << 20},
      {"sprites nested too deep", movie(sprite(sprite(sprite(sprite(sprite(sprite(""))))))),
       flash::kMostScanned},
      {"a placement cut short", movie(place3(0x06, 0x02, u16(1), "")), flash::kMostScanned},
      {"a shape cut short", movie(longTag(32, shape(32, fills({gradientFill()})).substr(6, 20))),
       flash::kMostScanned},
      {"a shape of an unknown fill", movie(shape(32, fills({"\x77"s}))), flash::kMostScanned},
      {"header only", swfHeader('F', ""), flash::kMostScanned},
      {"not a SWF", "GIF89a\x01\x00\x01\x00\x01\x01\x01\x01"s, flash::kMostScanned},
      {"empty", std::string(), flash::kMostScanned},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flash::MovieScan scan = flash::scanMovie(c.swf, c.most);
    EXPECT_STREQ(flash::movieDrawingName(scan.drawing),
                 flash::movieDrawingName(MovieDrawing::Unknown))
        << scan.reason;
    EXPECT_FALSE(scan.reason.empty());
  }
  // The same bomb under a cap it fits: read through, and plain.
  EXPECT_EQ(flash::scanMovie(bomb, 6 << 20).drawing, MovieDrawing::Plain);
}

TEST(FlashMovieScan, HostileBytesNeverReadOutOfBounds) {
  // Every cut and every changed byte of a movie with each kind of record: the scan ends with
  // some verdict (the sanitizer build watches every read), and a cut movie is never plain.
  std::string swf = movie(filters(1) + blend(3) + sprite(blend(12)) + button(0x20, "\x01") +
                          shape(22, fills({gradientFill()}), fills({bitmapFill(0x42)}) + "\x00"s) +
                          doAction("gotoAndPlay"));
  for (char signature : {'F', 'C'}) {
    std::string file = signature == 'F' ? swf : swfHeader('C', deflate(swf.substr(8)));
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
      SCOPED_TRACE(std::string(1, signature) + " cut at " + std::to_string(cut));
      EXPECT_NE(flash::scanMovie(file.substr(0, cut)).drawing, flash::MovieDrawing::Plain);
    }
  }
  for (std::size_t i = 8; i < swf.size(); ++i) {
    for (unsigned char v : {0x00, 0x3F, 0x7F, 0xFF}) {
      std::string changed = swf;
      changed[i] = static_cast<char>(v);
      flash::scanMovie(changed);
    }
  }
}
