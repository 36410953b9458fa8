// The shell of the GTK toolkit: programs are found on PATH by name only, started detached in a
// session of their own with their arguments passed as they are (no shell in between).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/gtk/services.h"

namespace {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelmora-shell-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The file's text once it ends in a line "done", or "" after 10 s.
  static std::string waitForFile(const fs::path& path) {
    for (int i = 0; i < 200; ++i) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      if (s.size() >= 5 && s.compare(s.size() - 5, 5, "done\n") == 0) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }

  fs::path dir_;
  zelmora::gtk::GtkShell shell_;
};

TEST_F(ShellTest, FindsProgramsByNameOnPathOnly) {
  const std::string sh = shell_.findProgram("sh");
  ASSERT_FALSE(sh.empty());
  EXPECT_EQ(sh.front(), '/');
  EXPECT_EQ(access(sh.c_str(), X_OK), 0);
  for (const char* name : {"", "zelmora-no-such-program", "/bin/sh", "./sh", "../bin/sh"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(shell_.findProgram(name), "");
  }
}

TEST_F(ShellTest, StartsDetachedInItsOwnSession) {
  const fs::path out = dir_ / "out";
  shell_.startDetached({"sh", "-c", "cut -d' ' -f6 /proc/$$/stat > \"$1\"; echo done >> \"$1\"",
                        "sh", out.string()});
  const std::string text = waitForFile(out);
  ASSERT_FALSE(text.empty()) << "the program did not run";
  const long session = std::strtol(text.c_str(), nullptr, 10);
  EXPECT_GT(session, 0);
  EXPECT_NE(session, static_cast<long>(getsid(0)));
}

TEST_F(ShellTest, ArgumentsReachTheProgramAsTheyAre) {
  // Through a shell, ";" would end the command and run the rest.
  const fs::path odd = dir_ / "a;touch b";
  shell_.startDetached({"sh", "-c", "touch \"$1\"; echo done > \"$2\"", "sh", odd.string(),
                        (dir_ / "out").string()});
  ASSERT_FALSE(waitForFile(dir_ / "out").empty());
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(dir_ / "b"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "b"));
}

TEST_F(ShellTest, NothingToStartIsNoFailure) {
  shell_.startDetached({});
  shell_.startDetached({""});
  shell_.startDetached({"zelmora-no-such-program", "x"});
  SUCCEED();
}

}  // namespace

TEST_F(ShellTest, StartedProgramsGetTheMachinesEnvironmentBack) {
  // As the portable folder's launcher leaves it: XDG_DATA_DIRS replaced, GIO_MODULE_DIR set
  // where there was none.
  ::setenv("XDG_DATA_DIRS", "/folder/share:/usr/share", 1);
  ::setenv("ZELMORA_OUTER_XDG_DATA_DIRS", "/usr/share", 1);
  ::setenv("GIO_MODULE_DIR", "/folder/lib/gio/modules", 1);
  ::setenv("ZELMORA_OUTER_UNSET", " GIO_MODULE_DIR", 1);
  const fs::path out = dir_ / "out";
  shell_.startDetached({"sh", "-c",
                        "echo \"data=$XDG_DATA_DIRS gio=${GIO_MODULE_DIR-unset} "
                        "marks=${ZELMORA_OUTER_UNSET-none}\" > \"$1\"; echo done >> \"$1\"",
                        "sh", out.string()});
  const std::string text = waitForFile(out);
  for (const char* name :
       {"XDG_DATA_DIRS", "ZELMORA_OUTER_XDG_DATA_DIRS", "GIO_MODULE_DIR", "ZELMORA_OUTER_UNSET"}) {
    ::unsetenv(name);
  }
  EXPECT_EQ(text, "data=/usr/share gio=unset marks=none\ndone\n");
}
