// The environment given to programs the viewer starts: the machine's own values back where the
// portable folder's launcher replaced them.

#include "platform/posix/outer-environment.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zelmora::posix {
namespace {

using Env = std::vector<std::string>;

// Checks how outerEnvironment turns the launcher's environment back into the machine's, on plain
// lists of NAME=value. ZELMORA_OUTER_X=v gives X the value v, a name listed in ZELMORA_OUTER_UNSET
// is dropped, and the markers themselves are left out of the result. So
// GIO_MODULE_DIR=/f/lib/gio/modules with that name listed as unset disappears, while PATH passes
// through. The second test adds setOwnDefault, whose values must stay inside the program.
TEST(OuterEnvironment, TheLaunchersValuesGiveWayToTheMachines) {
  struct Case {
    const char* name;
    Env in;
    Env out;
  } cases[] = {
      {"no launcher: as it is",
       {"HOME=/home/u", "PATH=/usr/bin", "XDG_DATA_DIRS=/usr/share"},
       {"HOME=/home/u", "PATH=/usr/bin", "XDG_DATA_DIRS=/usr/share"}},
      {"a replaced value comes back in its place",
       {"HOME=/home/u", "XDG_DATA_DIRS=/f/share:/usr/share",
        "ZELMORA_OUTER_XDG_DATA_DIRS=/usr/share", "ZELMORA_OUTER_UNSET=GIO_MODULE_DIR"},
       {"HOME=/home/u", "XDG_DATA_DIRS=/usr/share"}},
      {"a value the launcher set where there was none goes",
       {"GIO_MODULE_DIR=/f/lib/gio/modules", "GSETTINGS_BACKEND=memory", "PATH=/usr/bin",
        "ZELMORA_OUTER_UNSET=GIO_MODULE_DIR GSETTINGS_BACKEND"},
       {"PATH=/usr/bin"}},
      {"a value the launcher unset comes back",
       {"PATH=/usr/bin", "ZELMORA_OUTER_GST_PLUGIN_PATH=/opt/gst", "ZELMORA_OUTER_UNSET="},
       {"PATH=/usr/bin", "GST_PLUGIN_PATH=/opt/gst"}},
      {"an empty outer value is a value",
       {"FONTCONFIG_FILE=/f/fonts.conf", "ZELMORA_OUTER_FONTCONFIG_FILE="},
       {"FONTCONFIG_FILE="}},
      {"values with '=' and blanks survive",
       {"A=x=y z", "LD_LIBRARY_PATH=/f/lib", "ZELMORA_OUTER_LD_LIBRARY_PATH=/a b=c"},
       {"A=x=y z", "LD_LIBRARY_PATH=/a b=c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outerEnvironment(c.in), c.out);
  }
}

TEST(OuterEnvironment, TheProgramsOwnDefaultsAreNotHandedOn) {
  // A child process, so the test's own environment stays as it is.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::unsetenv("ZELMORA_T_UNSET_BEFORE");
    ::setenv("ZELMORA_T_SET_BEFORE", "mine", 1);
    ::unsetenv("ZELMORA_OUTER_UNSET");
    // The first name has no value and takes the default; the second is already set and keeps
    // "mine".
    setOwnDefault("ZELMORA_T_UNSET_BEFORE", "program");
    setOwnDefault("ZELMORA_T_SET_BEFORE", "program");
    std::vector<std::string> env;
    // environ ends with a null pointer. The copy is made after both calls, so it holds whatever
    // they changed.
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    bool ok = std::string(std::getenv("ZELMORA_T_UNSET_BEFORE")) == "program" &&
              std::string(std::getenv("ZELMORA_T_SET_BEFORE")) == "mine";
    for (const std::string& e : outerEnvironment(env)) {
      if (e.starts_with("ZELMORA_T_UNSET_BEFORE=")) ok = false;  // the program's own: not handed on
    }
    bool kept = false;
    // A missing entry must fail too, so this one has to be found; ok only notices an entry that
    // should be gone.
    for (const std::string& e : outerEnvironment(env)) kept |= e == "ZELMORA_T_SET_BEFORE=mine";
    // The exit code carries the verdict, since a failed expectation in the child would not reach
    // the parent. _exit also skips the exit handlers and buffers inherited from the test runner.
    _exit(ok && kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // WEXITSTATUS means something only after a normal exit, so a child killed by a signal fails as
  // well.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace zelmora::posix
