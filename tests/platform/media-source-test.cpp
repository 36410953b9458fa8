// What the player may open for a row, looked up on real files: a pipe, a device, a socket or a
// folder is refused before anything opens it.
#include "platform/media-source.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/posix-files.h"

namespace zelmora::platform {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh folder holding the kinds of entry a row can name. gtest calls TearDown
// even after a failed ASSERT in SetUp, so socket_ starts at -1 and is closed only once it has been
// opened.
class MediaSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::TempDir();
    if (name.empty() || name.back() != '/') name += '/';
    name += "zelmora-media-XXXXXX";
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
    std::ofstream(at("歌.wav")) << "RIFF";
    fs::create_directory(at("folder"));
    // 曲.WAV in GBK, in a folder named in another case than a Windows playlist writes it.
    fs::create_directory(at("Lesson"));
    std::ofstream(at("Lesson/\xC7\xFA.WAV")) << "RIFF";
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    fs::create_symlink(at("fifo"), at("fifo.mp3"));
    fs::create_symlink("/dev/zero", at("zero.mp3"));
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_, 0);
    // The braces zero the whole address. string::copy writes no terminator, so the zero after the
    // path comes from here, and the strict ASSERT_LT below keeps room for it.
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string path = at("sock");
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override {
    if (socket_ >= 0) ::close(socket_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  int socket_ = -1;
  posix::PosixFiles files_;
};

TEST_F(MediaSourceTest, RowsAreCheckedBeforeAnythingOpensThem) {
  const std::string song = at("歌.wav");
  struct Row {
    const char* name;
    std::string address;
    std::string uri;      // empty: refused
    std::string refusal;  // a part of the reason shown
  };
  // An accepted address may come back changed. 歌 is E6 AD 8C in UTF-8, so the plain path becomes a
  // URI with %E6%AD%8C. 曲 is asked for in UTF-8, but its URI holds %C7%FA, the bytes of the name
  // on disk. A link is judged by its target: fifo.mp3 is refused as a pipe in spite of its ending.
  const std::vector<Row> rows = {
      {"regular file", song, "file://" + dir_ + "/%E6%AD%8C.wav", ""},
      {"file URI of it, escapes decoded", "file://" + dir_ + "/%E6%AD%8C.wav",
       "file://" + dir_ + "/%E6%AD%8C.wav", ""},
      {"file URI naming localhost", "file://localhost" + dir_ + "/%E6%AD%8C.wav",
       "file://localhost" + dir_ + "/%E6%AD%8C.wav", ""},
      {"http stream", "http://127.0.0.1:8080/a.mp3", "http://127.0.0.1:8080/a.mp3", ""},
      {"missing file", at("missing.wav"), "", "找不到"},
      {"another case, a GBK name, Windows separators", dir_ + "\\lesson\\曲.wav",
       "file://" + dir_ + "/Lesson/%C7%FA.WAV", ""},
      {"another case as a file URI", "file://" + dir_ + "/LESSON/%E6%9B%B2.Wav",
       "file://" + dir_ + "/Lesson/%C7%FA.WAV", ""},
      {"another case of a link to a pipe", at("FIFO.MP3"), "", "管道"},
      {"folder", at("folder"), "", "文件夹"},
      {"pipe", at("fifo"), "", "管道"},
      {"link to a pipe", at("fifo.mp3"), "", "管道"},
      {"pipe as a file URI", "file://" + dir_ + "/fifo", "", "管道"},
      {"socket", at("sock"), "", "套接字"},
      {"endless device", "/dev/zero", "", "设备"},
      {"random device", "/dev/urandom", "", "设备"},
      {"link to a device", at("zero.mp3"), "", "设备"},
      {"mms", "mms://127.0.0.1/radio", "", "mms://"},
      {"mmsh in capitals", "MMSH://127.0.0.1/radio", "", "mmsh://"},
      {"descriptor source", "fd://0", "", "不支持"},
      {"file URI of another host", "file://server" + dir_ + "/%E6%AD%8C.wav", "", "本机"},
      {"file URI hiding a zero byte", "file://" + dir_ + "/%E6%AD%8C.wav%00.txt", "", "本机"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    MediaSource source = mediaSourceFor(r.address, {}, files_);
    EXPECT_EQ(source.uri, r.uri);
    // find with an empty part succeeds at position 0 of every string, so a row without a refusal
    // is compared whole; otherwise an unexpected reason would pass.
    if (r.refusal.empty()) {
      EXPECT_EQ(source.refusal, "");
    } else {
      EXPECT_NE(source.refusal.find(r.refusal), std::string::npos) << source.refusal;
    }
  }
}

// In the table above exactly one of uri and refusal is filled. An empty address leaves both empty,
// so an empty uri alone does not mean a refusal.
TEST_F(MediaSourceTest, TheEmptyRowIsNeitherPlayedNorRefused) {
  MediaSource source = mediaSourceFor("", {}, files_);
  EXPECT_EQ(source.uri, "");
  EXPECT_EQ(source.refusal, "");
}

TEST_F(MediaSourceTest, ALocalSourceCarriesTheFileItLookedUp) {
  MediaSource first = mediaSourceFor(at("歌.wav"), {}, files_);
  EXPECT_EQ(first.path, at("歌.wav"));
  EXPECT_EQ(first.facts.kind, FileFacts::Kind::Regular);
  EXPECT_EQ(mediaSourceFor(at("歌.wav"), {}, files_).facts, first.facts);
  // Rewritten, it is another file: a failure remembered for the old one must not hold.
  std::ofstream(at("歌.wav"), std::ios::app) << "more";
  // The append took the file from 4 to 8 bytes, so the two states differ in size and not just in
  // time. The temporary stream closed at its semicolon, before this lookup.
  EXPECT_NE(mediaSourceFor(at("歌.wav"), {}, files_).facts, first.facts);
  EXPECT_EQ(mediaSourceFor("http://127.0.0.1/a.mp3", {}, files_).path, "");
}

// An empty path stands for a URI that names no local file: a foreign host, another scheme, no
// path, or a decoded zero byte, which would end the name early in system calls. A percent sign
// without two hex digits after it stays as written, as in 100%.
TEST(FileUriPath, Table) {
  struct Row {
    const char* uri;
    const char* path;
  };
  const Row rows[] = {
      {"file:///opt/a.mp3", "/opt/a.mp3"},
      {"FILE:///opt/a%20b.mp3", "/opt/a b.mp3"},
      {"file://localhost/opt/a.mp3", "/opt/a.mp3"},
      {"file:/opt/a.mp3", "/opt/a.mp3"},
      {"file:///opt/%E6%AD%8C.mp3", "/opt/歌.mp3"},
      {"file:///opt/a.mp3?x#y", "/opt/a.mp3"},
      {"file:///opt/100%", "/opt/100%"},
      {"file://host/opt/a.mp3", ""},
      {"file://", ""},
      {"file:///opt/a%00.mp3", ""},
      {"http:///opt/a.mp3", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.uri);
    EXPECT_EQ(pathOfFileUri(r.uri), r.path);
  }
}

// A claim is rejected when it is both several times the file's size and more than a megabyte over
// it. 30 MB claimed over 10 MB is three times and passes; 400 KB over 100 KB passes because the
// excess is about 300 KB. The sizes 0xFFFFFFFF and 0 mean an unknown length and pass too.
TEST(RiffHeader, ClaimsFarMoreThanTheFileHolds) {
  auto head = [](std::uint32_t size, const char* id = "RIFF") {
    std::string h(id, 4);
    // RIFF stores its size low byte first and does not count the 8 bytes of id and size, hence the
    // - 8 in the rows. 9000 - 8 is 8992, or 0x2320, written as 20 23 00 00.
    for (int i = 0; i < 4; ++i) h += static_cast<char>((size >> (8 * i)) & 0xFF);
    return h + "WAVEfmt ";
  };
  constexpr std::uint64_t MB = 1 << 20;
  struct Row {
    const char* what;
    std::string head;
    std::uint64_t size;
    bool overstates;
  };
  const Row rows[] = {
      {"4 GB claimed over 9 KB", head(0xFFFFF000), 9000, true},
      {"as long as the file", head(9000 - 8), 9000, false},
      {"a download cut at a third", head(30 * MB - 8), 10 * MB, false},
      {"four times and more, but less than a megabyte over", head(400 * 1024), 100 * 1024, false},
      {"a 4 GB file with a 4 GB header", head(0xFFFFFFF0), 4096 * MB, false},
      {"the streaming writers' unknown length", head(0xFFFFFFFF), 9000, false},
      {"and their zero", head(0), 9000, false},
      {"not RIFF", head(0xFFFFF000, "RIFX"), 9000, false},
      {"too short to say", std::string("RIFF\xff\xff"), 9000, false},
      {"nothing", std::string(), 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(riffHeaderOverstates(r.head, r.size), r.overstates);
  }
}

}  // namespace
}  // namespace zelmora::platform
