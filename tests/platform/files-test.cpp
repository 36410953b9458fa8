/*
 * Exercises PosixFiles against a real file system: reading, writing, copying, describing paths,
 * and finding the program's and the favorites folder. Each test gets a fresh temporary folder from
 * the fixture and prepares and inspects it with helpers that do not go through PosixFiles. Checks
 * on access rights, resource limits and calls that might block run in a forked child, which
 * reports through its exit status. Many tests end by listing the folder, because a failed or
 * finished write must leave no temporary file behind.
 */
#include "platform/posix/posix-files.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zelmora::posix {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A missing file also gives an empty string, so tests that expect empty content or absence need
// another check beside it.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The inner block closes the stream, so the bytes are written before the mode changes. chmod sets
// the mode exactly, whatever the umask is. The ASSERT ends put alone, not the test that called it.
void put(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself rather than its target; the tests rely on this to see whether a
  // link survived.
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// A simple generator with a fixed start, so the same size gives the same bytes. A block that is
// lost, repeated or moved shows up in a comparison, which a run of equal bytes would hide. The
// higher bits are taken because the low ones of such a generator repeat quickly.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  unsigned x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245 + 12345;
    b = static_cast<char>(x >> 16);
  }
  return bytes;
}

// The names in a folder, to see that no temporary file was left behind.
std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Runs check in a child process, as the unprivileged user "nobody" when the tests run as
// root (root may write into any folder, so only another user shows a folder's rights).
// Answers the child's verdict; a child that could not drop its rights answers 77.
int inChild(const std::function<bool()>& check, const std::function<void()>& setUp = {}) {
  // The child works on a copy of the memory, so an EXPECT failing inside it would not count for
  // the test; check must give its result as a bool. _exit skips the parent's exit handlers and
  // buffered output, which would otherwise run twice.
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0) {
      const struct passwd* nobody = ::getpwnam("nobody");
      uid_t uid = nobody ? nobody->pw_uid : 65534;
      gid_t gid = nobody ? nobody->pw_gid : 65534;
      // The order is needed: groups first, then the group id, then the user id. Once setuid has
      // given up root, the process may no longer change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(77);
    }
    // Runs after the rights are dropped, so it acts as the same user as check.
    if (setUp) setUp();
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives 100 plus the signal number, for example 109 for SIGKILL,
  // which cannot be mistaken for 0, 1 or 77.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Gives each test its own folder and takes it away afterwards. Helper functions and tests build
// their paths with at, so nothing but devices, the home folder and the program's own folder is
// touched outside it.
class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = ::testing::TempDir();
    if (base.empty() || base.back() != '/') base += '/';
    std::string name = base + "zelmora-files-XXXXXX";
    // mkdtemp replaces the X characters inside name, so dir_ may be set only after it. It creates
    // the folder with mode 0700, hence the chmod that follows.
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    dir_ = name;
    // Reachable for the unprivileged child of inChild.
    ::chmod(dir_.c_str(), 0755);
  }
  void TearDown() override {
    std::error_code ignored;
    // Folders that a test made read-only get their rights back first, since entries cannot be
    // removed from them otherwise. Links are left out because chmod would follow them to a target
    // outside the test folder.
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ignored)) {
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
        ::chmod(entry.path().c_str(), 0755);
    }
    fs::remove_all(dir_, ignored);
  }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
  PosixFiles files_;
};

TEST_F(PosixFilesTest, ReadGivesTheBytesOrNothing) {
  put(at("a.txt"), "ab\0c\r\n\xB0\xD9"s);
  put(at("empty"), "");
  ::mkfifo(at("fifo").c_str(), 0644);
  struct Row {
    const char* name;
    std::string path;
    std::optional<std::string> bytes;
  };
  // An empty file and a failed read must stay distinct: the first gives an empty string, the
  // second no value. /dev/null ends at once and counts as empty. /dev/zero has no end and no
  // useful size, so the limit has to be applied while reading.
  const std::vector<Row> rows = {
      {"file", at("a.txt"), "ab\0c\r\n\xB0\xD9"s},
      {"empty file", at("empty"), ""},
      {"missing", at("missing"), std::nullopt},
      {"empty name", "", std::nullopt},
      {"folder", dir_, std::nullopt},
      {"file used as a folder", at("a.txt/x"), std::nullopt},
      {"pipe without writer ends at once", at("fifo"), ""},
      {"device", "/dev/null", ""},
      {"endless device stops at the limit", "/dev/zero", std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(files_.read(r.path), r.bytes);
  }
}

TEST_F(PosixFilesTest, ReadWithoutRightsGivesNothing) {
  put(at("secret"), "x", 0600);
  int verdict = inChild([&] { return !files_.read(at("secret")).has_value(); },
                        [&] {
                          // When the tests run as an ordinary user, the child owns the file and
                          // could read it, so it takes its own right away. When they run as root,
                          // the child is another user, this chmod fails, and mode 0600 already
                          // shuts it out.
                          if (::geteuid() != 0) ::chmod(at("secret").c_str(), 0);
                        });
  if (verdict == 77) GTEST_SKIP() << "cannot run a child without rights";
  EXPECT_EQ(verdict, 0);
}

TEST_F(PosixFilesTest, ReadBeyondTheLimitGivesNothing) {
  int fd = ::open(at("sparse").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // Sparse, so it takes no disk; read whole it would take all memory.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(PosixFiles::kFileLimit) + 1), 0);
  ::close(fd);
  EXPECT_EQ(files_.read(at("sparse")), std::nullopt);
}

TEST_F(PosixFilesTest, ReadsAndCopiesFiftyMegabytes) {
  // 50 << 20 is 52,428,800 bytes, too much for a single small buffer. Sizes are compared first and
  // contents as a truth value, so a failure prints numbers instead of the file.
  std::string big = pattern(50u << 20);
  put(at("big"), big);
  auto read = files_.read(at("big"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), big.size());
  EXPECT_TRUE(*read == big);

  ASSERT_TRUE(files_.copy(at("big"), at("copy")));
  std::string copied = slurp(at("copy"));
  EXPECT_EQ(copied.size(), big.size());
  EXPECT_TRUE(copied == big);
}

TEST_F(PosixFilesTest, WriteReplacesAndKeepsTheMode) {
  // The old content is longer than the new, so bytes left over from it would show. Mode 0640
  // differs from what a newly created file usually gets, which shows that the old mode was carried
  // over.
  put(at("list.txt"), "old content that is longer\r\n", 0640);
  ASSERT_TRUE(files_.write(at("list.txt"), "A\r\n\r\n"));
  EXPECT_EQ(slurp(at("list.txt")), "A\r\n\r\n");
  EXPECT_EQ(modeOf(at("list.txt")) & 07777, 0640u);
  EXPECT_TRUE(S_ISREG(modeOf(at("list.txt"))));
  EXPECT_EQ(namesIn(dir_), std::set<std::string>{"list.txt"});
}

TEST_F(PosixFilesTest, WriteCreatesANewFileWithTheUmask) {
  // 0666 without the bits of 027 gives 0640. The umask belongs to the whole process, so it is put
  // back before an ASSERT can leave the test.
  mode_t old = ::umask(027);
  bool ok = files_.write(at("new.txt"), "x");
  ::umask(old);
  ASSERT_TRUE(ok);
  EXPECT_EQ(slurp(at("new.txt")), "x");
  EXPECT_EQ(modeOf(at("new.txt")) & 07777, 0640u);
  EXPECT_TRUE(files_.write(at("empty.txt"), ""));
  EXPECT_EQ(slurp(at("empty.txt")), "");
  EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"new.txt", "empty.txt"}));
}

TEST_F(PosixFilesTest, WriteFollowsSymbolicLinks) {
  fs::create_directory(at("real"));
  put(at("real/list.txt"), "old", 0600);
  // The target is relative, so it has to be resolved from the folder of the link, not from the
  // working directory.
  fs::create_symlink("real/list.txt", at("link.txt"));
  fs::create_symlink(at("link.txt"), at("link2.txt"));
  fs::create_symlink("real/new.txt", at("dangling.txt"));

  // The write goes through both links to the real file. Both must still be links afterwards:
  // replacing a link by a file would leave real/list.txt with its old content.
  ASSERT_TRUE(files_.write(at("link2.txt"), "through two links"));
  EXPECT_TRUE(S_ISLNK(modeOf(at("link.txt"))));
  EXPECT_TRUE(S_ISLNK(modeOf(at("link2.txt"))));
  EXPECT_EQ(slurp(at("real/list.txt")), "through two links");
  EXPECT_EQ(modeOf(at("real/list.txt")) & 07777, 0600u);

  // A link to a missing file makes the file where the link points.
  ASSERT_TRUE(files_.write(at("dangling.txt"), "made"));
  EXPECT_TRUE(S_ISLNK(modeOf(at("dangling.txt"))));
  EXPECT_EQ(slurp(at("real/new.txt")), "made");
  EXPECT_EQ(namesIn(at("real")), (std::set<std::string>{"list.txt", "new.txt"}));

  // The two links name each other, so following them must end in a failure rather than go on
  // forever.
  fs::create_symlink("loop-b", at("loop-a"));
  fs::create_symlink("loop-a", at("loop-b"));
  EXPECT_FALSE(files_.write(at("loop-a"), "x"));
}

TEST_F(PosixFilesTest, WriteRefusesFoldersAndBadNames) {
  fs::create_directory(at("sub"));
  put(at("file"), "keep");
  // The list mixes names that are folders with names that need a folder which is absent: "file/"
  // and "file/x" treat a plain file as one, and "missing/x.txt" has no parent, which write does
  // not create.
  for (const std::string& path : {at("sub"), at("sub/"), at("file/"), at("file/x"), ""s,
                                  at("missing/x.txt"), dir_ + "/.", dir_ + "/.."}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(files_.write(path, "x"));
  }
  EXPECT_EQ(slurp(at("file")), "keep");
  EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"sub", "file"}));
  EXPECT_TRUE(namesIn(at("sub")).empty());
}

TEST_F(PosixFilesTest, DevicesAreWrittenInPlace) {
  // /dev/full can be opened, but writing to it fails for lack of space. Replacing it by a new file
  // would seem to succeed and destroy the device, so the type is checked again after the call.
  EXPECT_FALSE(files_.write("/dev/full", "A\r\n"));
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/full")));
  EXPECT_TRUE(files_.write("/dev/null", "A\r\n"));
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/null")));
  // Through a link the device stays a device as well.
  fs::create_symlink("/dev/full", at("full"));
  EXPECT_FALSE(files_.write(at("full"), "A"));
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/full")));
  EXPECT_TRUE(S_ISLNK(modeOf(at("full"))));
}

TEST_F(PosixFilesTest, PipesAreWrittenInPlaceWithoutWaiting) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
  // Nobody reads: a clear failure, not a hang.
  EXPECT_FALSE(files_.write(at("fifo"), "x"));
  EXPECT_TRUE(S_ISFIFO(modeOf(at("fifo"))));

  // Without O_NONBLOCK this open would wait for a writer, and the writer comes only two lines
  // further down in this same process.
  int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The few bytes fit into the pipe's buffer, so the write can finish before the read below
  // begins.
  EXPECT_TRUE(files_.write(at("fifo"), "through the pipe"));
  char buffer[64] = {};
  ssize_t n = ::read(reader, buffer, sizeof buffer);
  ::close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "through the pipe");
  EXPECT_TRUE(S_ISFIFO(modeOf(at("fifo"))));
  EXPECT_EQ(namesIn(dir_), std::set<std::string>{"fifo"});
}

// Runs body in a child that an alarm ends after a few seconds, so a call that blocks on a pipe
// fails the test instead of hanging it. Answers the child's verdict (true: body passed).
bool inChildThatMustNotBlock(const std::function<bool()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(20);
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The default action of the alarm's signal ends the child, so a blocked call is reported as such
  // and not just as a wrong result.
  EXPECT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "blocked";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PosixFilesTest, PipesAreReadWithoutWaitingForTheirWriter) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
  int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The reader has to be open first: opening a pipe for writing with O_NONBLOCK fails while nobody
  // has it open for reading. Keeping the writer open means the read finds no end of file, so an
  // empty pipe itself must end it.
  int writer = ::open(at("fifo").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // A writer that holds the pipe and says nothing: the read gives nothing, at once.
  EXPECT_TRUE(inChildThatMustNotBlock([&] { return files_.read(at("fifo")) == ""; }));
  // What is waiting in it is what the read gives.
  ASSERT_EQ(::write(writer, "row\r\n", 5), 5);
  // The child inherits both descriptors and shares the same pipe, so it sees the row written by
  // the parent.
  EXPECT_TRUE(inChildThatMustNotBlock([&] { return files_.read(at("fifo")) == "row\r\n"; }));
  ::close(writer);
  ::close(reader);
}

TEST_F(PosixFilesTest, APipeWhoseReaderNeverReadsFailsTheWrite) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
  // The reader stays open on purpose. Without it the write would fail for want of a reader, and a
  // full pipe would not be tested.
  int reader = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // More than the pipe holds: once it is full nobody takes bytes, and the write gives up.
  std::string big = pattern(4u << 20);
  EXPECT_TRUE(inChildThatMustNotBlock([&] { return !files_.write(at("fifo"), big); }));
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(modeOf(at("fifo"))));
}

TEST_F(PosixFilesTest, FactsTellWhatAPathNamesWithoutOpeningIt) {
  using Kind = platform::FileFacts::Kind;
  put(at("a.txt"), "abc");
  fs::create_directory(at("sub"));
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
  fs::create_symlink(at("fifo"), at("to-fifo"));
  fs::create_symlink(at("gone"), at("dangling"));
  fs::create_symlink("/dev/zero", at("to-zero"));
  struct Row {
    const char* name;
    std::string path;
    Kind kind;
  };
  // Links are followed, so a link to a pipe counts as a pipe, and a link whose target is gone
  // counts as missing. Errors along the path, as with "a.txt/x", are told as missing too.
  const std::vector<Row> rows = {
      {"file", at("a.txt"), Kind::Regular},
      {"folder", at("sub"), Kind::Folder},
      {"pipe", at("fifo"), Kind::Pipe},
      {"link to a pipe", at("to-fifo"), Kind::Pipe},
      {"character device", "/dev/null", Kind::Device},
      {"link to a device", at("to-zero"), Kind::Device},
      {"missing", at("missing"), Kind::Missing},
      {"dangling link", at("dangling"), Kind::Missing},
      {"file used as a folder", at("a.txt/x"), Kind::Missing},
      {"empty name", "", Kind::Missing},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(files_.facts(r.path).kind, r.kind);
  }
  // Looking at a pipe does not open it: a reader waiting for a writer still waits.
  EXPECT_TRUE(inChildThatMustNotBlock([&] { return files_.facts(at("fifo")).kind == Kind::Pipe; }));

  // Two looks at an unchanged file must compare equal; otherwise a caller that compares facts
  // would see a change each time. Going from "abc" to "abcd" changes the size from 3 to 4.
  platform::FileFacts before = files_.facts(at("a.txt"));
  EXPECT_EQ(before.size, 3u);
  EXPECT_EQ(files_.facts(at("a.txt")), before);
  put(at("a.txt"), "abcd");
  EXPECT_NE(files_.facts(at("a.txt")), before);
  // New rights make it another version too: a file that could not be read may be now.
  platform::FileFacts written = files_.facts(at("a.txt"));
  ::usleep(20000);
  // chmod alters neither the size nor the time of the last content change, so the facts must also
  // depend on the mode or on the time of the last status change. The pause before it lets that
  // time move on, because file times advance in coarse steps.
  ASSERT_EQ(::chmod(at("a.txt").c_str(), 0600), 0);
  EXPECT_NE(files_.facts(at("a.txt")), written);
}

TEST_F(PosixFilesTest, ReadOnlyFolderFailsAndKeepsTheFile) {
  fs::create_directory(at("ro"));
  put(at("ro/list.txt"), "old list", 0644);
  ::chmod(at("ro").c_str(), 0555);
  // The file itself is 0644, but mode 0555 on its folder forbids new entries. Even where the child
  // owns the file, write must fail here and not fall back to overwriting it in place.
  int verdict = inChild([&] {
    return !files_.write(at("ro/list.txt"), "new") && !files_.write(at("ro/other.txt"), "new") &&
           !files_.copy(at("ro/list.txt"), at("ro/copy.txt"));
  });
  if (verdict == 77) GTEST_SKIP() << "cannot run a child without rights";
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(slurp(at("ro/list.txt")), "old list");
  EXPECT_EQ(namesIn(at("ro")), std::set<std::string>{"list.txt"});
}

TEST_F(PosixFilesTest, ReadOnlyFileInWritableFolderIsNotReplaced) {
  fs::create_directory(at("open"));
  ::chmod(at("open").c_str(), 0777);
  put(at("open/list.txt"), "not yours", 0444);
  // The folder lets anyone replace its entries, so a rename over the file would succeed. The write
  // must respect the file's own mode 0444 as well.
  int verdict = inChild([&] { return !files_.write(at("open/list.txt"), "new"); },
                        [&] {
                          if (::geteuid() != 0) ::chmod(at("open/list.txt").c_str(), 0444);
                        });
  if (verdict == 77) GTEST_SKIP() << "cannot run a child without rights";
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(slurp(at("open/list.txt")), "not yours");
  EXPECT_EQ(namesIn(at("open")), std::set<std::string>{"list.txt"});
}

// A file size limit makes the write fail half way, as a full disk would.
TEST_F(PosixFilesTest, FailureHalfWayLeavesTargetAndNoTemporaryFile) {
  // Mode 0666 here and 0777 on the folder rule out missing rights as the reason for a failure; the
  // size limit alone is left.
  put(at("list.txt"), "old list", 0666);
  put(at("source"), pattern(1 << 20), 0644);
  ::chmod(dir_.c_str(), 0777);
  int verdict = inChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // 64 KiB against 1 MiB of data: the first part is written and the rest fails. With SIGXFSZ
    // ignored, the write returns an error instead of ending the child. The limit is set inside the
    // child, so the tests that follow keep theirs.
    struct rlimit limit = {64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    return !files_.write(at("list.txt"), pattern(1 << 20)) &&
           !files_.write(at("new.txt"), pattern(1 << 20)) &&
           !files_.copy(at("source"), at("list.txt")) && !files_.copy(at("source"), at("copy"));
  });
  if (verdict == 77) GTEST_SKIP() << "cannot run a child without rights";
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(slurp(at("list.txt")), "old list");
  EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"list.txt", "source"}));
}

TEST_F(PosixFilesTest, CopyOntoTheSameFileFailsAndKeepsIt) {
  fs::create_directory(at("sub"));
  put(at("a.swf"), "the only copy");
  fs::create_symlink("a.swf", at("link.swf"));
  fs::create_hard_link(at("a.swf"), at("hard.swf"));
  struct Row {
    const char* name;
    std::string source;
    std::string target;
  };
  // Comparing names would miss most of these. The hard link has a name of its own and is no link
  // by type, so only the identity of the file itself shows that source and target are one. Opening
  // such a target for truncation would empty the only copy.
  const std::vector<Row> rows = {
      {"same path", at("a.swf"), at("a.swf")},
      {"through ..", at("a.swf"), at("sub/../a.swf")},
      {"through .", at("a.swf"), dir_ + "/./a.swf"},
      {"symbolic link as target", at("a.swf"), at("link.swf")},
      {"symbolic link as source", at("link.swf"), at("a.swf")},
      {"hard link", at("a.swf"), at("hard.swf")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(files_.copy(r.source, r.target));
    EXPECT_EQ(slurp(at("a.swf")), "the only copy");
  }
  EXPECT_TRUE(S_ISLNK(modeOf(at("link.swf"))));
  EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"sub", "a.swf", "link.swf", "hard.swf"}));
}

TEST_F(PosixFilesTest, CopyOntoALinkReplacesTheLinkNotTheFileItNames) {
  fs::create_directory(at("elsewhere"));
  fs::create_directory(at("lesson"));
  put(at("elsewhere/secret.txt"), "planted, must stay", 0600);
  put(at("lesson/source.txt"), "the copy", 0644);
  fs::create_symlink(at("elsewhere/secret.txt"), at("lesson/answers.txt"));
  fs::create_symlink("../elsewhere/answers-to-be.txt", at("lesson/dangling.txt"));
  fs::create_symlink(at("lesson/loop-b"), at("lesson/loop-a"));
  fs::create_symlink(at("lesson/loop-a"), at("lesson/loop-b"));
  // Here copy differs from write: write goes through a link to its target, while copy puts a
  // regular file in the link's place. The file behind the link keeps its content, and the target
  // of the dangling link is not created.
  for (const char* name : {"answers.txt", "dangling.txt"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(files_.copy(at("lesson/source.txt"), at("lesson/") + name));
    EXPECT_TRUE(S_ISREG(modeOf(at("lesson/") + name)));
    EXPECT_EQ(slurp(at("lesson/") + name), "the copy");
  }
  // A loop names no file and is refused, and both its links stay in place.
  EXPECT_FALSE(files_.copy(at("lesson/source.txt"), at("lesson/loop-a")));
  EXPECT_EQ(slurp(at("elsewhere/secret.txt")), "planted, must stay");
  EXPECT_EQ(namesIn(at("elsewhere")), (std::set<std::string>{"secret.txt"}));
  EXPECT_EQ(namesIn(at("lesson")), (std::set<std::string>{"source.txt", "answers.txt",
                                                          "dangling.txt", "loop-a", "loop-b"}));
}

TEST_F(PosixFilesTest, CopyFromNothingFails) {
  fs::create_directory(at("sub"));
  put(at("target"), "keep");
  ::mkfifo(at("fifo").c_str(), 0644);
  // Each source is tried against an existing target and a new name, so a failure must neither
  // damage the one nor leave the other behind. The pipe is refused as a source although read gives
  // an empty string for it.
  for (const std::string& source : {""s, at("missing"), at("sub"), at("fifo"), "/dev/zero"s}) {
    SCOPED_TRACE(source);
    EXPECT_FALSE(files_.copy(source, at("target")));
    EXPECT_FALSE(files_.copy(source, at("new")));
  }
  EXPECT_EQ(slurp(at("target")), "keep");
  EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"sub", "target", "fifo"}));
}

TEST_F(PosixFilesTest, CopyReplacesAndCreates) {
  put(at("source.html"), "<p>new</p>", 0644);
  put(at("target.html"), "old and longer text", 0600);
  fs::create_directory(at("sub"));
  ASSERT_TRUE(files_.copy(at("source.html"), at("target.html")));
  EXPECT_EQ(slurp(at("target.html")), "<p>new</p>");
  // An existing target keeps its own mode, 0600, and does not take the source's 0644.
  EXPECT_EQ(modeOf(at("target.html")) & 07777, 0600u);
  ASSERT_TRUE(files_.copy(at("source.html"), at("sub/名字.html")));
  EXPECT_EQ(slurp(at("sub/名字.html")), "<p>new</p>");
  EXPECT_EQ(slurp(at("source.html")), "<p>new</p>");
  put(at("run.bat"), "echo", 0755);
  mode_t old = ::umask(027);
  bool copied = files_.copy(at("run.bat"), at("sub/run.bat"));
  ::umask(old);
  ASSERT_TRUE(copied);
  // A new target takes the source's mode less the umask: 0755 without 027 is 0750, so the right to
  // execute survives for owner and group.
  EXPECT_EQ(modeOf(at("sub/run.bat")) & 07777, 0750u);
  EXPECT_FALSE(files_.copy(at("source.html"), at("sub")));
  // Devices are written in place as with write, so the full device fails and /dev/null accepts the
  // copy.
  EXPECT_FALSE(files_.copy(at("source.html"), "/dev/full"));
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/full")));
  EXPECT_TRUE(files_.copy(at("source.html"), "/dev/null"));
  EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"source.html", "target.html", "sub", "run.bat"}));
  EXPECT_EQ(namesIn(at("sub")), (std::set<std::string>{"名字.html", "run.bat"}));
}

TEST_F(PosixFilesTest, ProgramDirectoryHoldsThisTest) {
  std::string dir = files_.programDirectory();
  ASSERT_FALSE(dir.empty());
  // The folder comes without a final slash, so a caller adds "/" before a name, as the last line
  // of this test does.
  EXPECT_NE(dir.back(), '/');
  EXPECT_EQ(dir, fs::read_symlink("/proc/self/exe").parent_path().string());
  EXPECT_TRUE(fs::exists(dir + "/platform_tests"));
}

// Puts HOME back when the test ends, even if an ASSERT leaves it early, because the environment is
// shared by the whole process. Create it before the first setenv or unsetenv.
class HomeGuard {
 public:
  HomeGuard() {
    const char* home = std::getenv("HOME");
    // Unset and empty are remembered as different states. The value is copied, since a later
    // setenv may make the pointer from getenv invalid.
    had_ = home != nullptr;
    if (had_) old_ = home;
  }
  ~HomeGuard() {
    if (had_) {
      ::setenv("HOME", old_.c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST_F(PosixFilesTest, FavoritesFolderIsMadeWhenMissing) {
  HomeGuard guard;
  ::setenv("HOME", dir_.c_str(), 1);
  std::string folder = files_.favoritesFolder();
  EXPECT_EQ(folder, at("Favorites"));
  EXPECT_TRUE(S_ISDIR(modeOf(folder)));
  EXPECT_EQ(modeOf(folder) & 07777, 0700u);

  put(folder + "/a.url", "[InternetShortcut]\r\nURL=http://127.0.0.1/\r\n");
  // A second call must find the folder and leave its content alone.
  EXPECT_EQ(files_.favoritesFolder(), folder);
  EXPECT_EQ(slurp(folder + "/a.url"), "[InternetShortcut]\r\nURL=http://127.0.0.1/\r\n");

  // Removing the folder makes the next call create it again, now from a HOME with two slashes at
  // the end, which must not appear in the result.
  fs::remove_all(folder);
  ::setenv("HOME", (dir_ + "//").c_str(), 1);
  EXPECT_EQ(files_.favoritesFolder(), folder);
  EXPECT_TRUE(S_ISDIR(modeOf(folder)));
}

TEST_F(PosixFilesTest, FavoritesFolderWithoutHomeUsesThePasswordDatabase) {
  HomeGuard guard;
  const struct passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  std::string expected = std::string(user->pw_dir) + "/Favorites";
  // With "/" as the home folder, plain joining would give "//Favorites".
  if (std::string(user->pw_dir) == "/") expected = "/Favorites";
  // The path lies in the real home folder of the user running the tests. It is removed at the end
  // only if it was absent before, and fs::remove does not delete a folder that has entries.
  bool existed = fs::exists(expected);
  // An empty HOME must be treated like a missing one, or the folder would end up directly under
  // the root.
  for (bool unset : {true, false}) {
    SCOPED_TRACE(unset ? "HOME unset" : "HOME empty");
    if (unset) {
      ::unsetenv("HOME");
    } else {
      ::setenv("HOME", "", 1);
    }
    EXPECT_EQ(files_.favoritesFolder(), expected);
  }
  std::error_code ignored;
  if (!existed) fs::remove(expected, ignored);
}

}  // namespace
}  // namespace zelmora::posix
