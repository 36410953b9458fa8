/*
 * Runs short shell commands through TrialRun and checks both its answer and what it leaves in this
 * process. A run takes an argument list and the names of environment variables to withhold. The
 * first test compares started, succeeded and why for different ends of a program; the second lets
 * the child itself test what it inherited, then asks the kernel whether any child is left.
 */
#include "platform/gtk/web/trial-run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace zelmora::gtk::web {
namespace {

TEST(TrialRun, AnswersWhatTheProgramsExitAndErrorSay) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    bool started;
    bool succeeded;
    // Null accepts any text that is not empty.
    const char* why;
  };
  // The reason comes from standard error with trailing blanks and line ends cut, and is left empty
  // on success even if the program wrote a warning.
  const Case cases[] = {
      {"success", {"/bin/true"}, true, true, ""},
      {"success with words on standard error",
       {"/bin/sh", "-c", "echo warning >&2"},
       true,
       true,
       ""},
      {"refusal with its reason",
       {"/bin/sh", "-c", "printf 'no namespaces here \\n\\n' >&2; exit 1"},
       true,
       false,
       "no namespaces here"},
      {"refusal without a reason", {"/bin/sh", "-c", "exit 3"}, true, false, "no reason given"},
      {"killed", {"/bin/sh", "-c", "kill -9 $$"}, true, false, "no reason given"},
      {"a program that is not there", {"/nonexistent/bwrap"}, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrialRun run(c.argv, {});
    const TrialRun::Answer& answer = run.answer();
    EXPECT_EQ(answer.started, c.started);
    EXPECT_EQ(answer.succeeded, c.succeeded);
    if (c.why) {
      EXPECT_EQ(answer.why, c.why);
    } else {
      EXPECT_FALSE(answer.why.empty());
    }
    // Asked again, the same answer; the program was reaped once.
    EXPECT_EQ(&run.answer(), &answer);
    EXPECT_EQ(run.answer().succeeded, c.succeeded);
  }
}

TEST(TrialRun, LeavesOutTheNamedVariablesTheOtherDescriptorsAndNoChildBehind) {
  // A descriptor the program holds open across exec (an engine socket, say) stays its own.
  const int held = open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are the standard streams, which would prove nothing here; a failed open
  // gives -1 and stops here too.
  ASSERT_GT(held, 2);
  TrialRun descriptors({"/bin/sh", "-c", "test ! -e /proc/self/fd/" + std::to_string(held)}, {});
  EXPECT_TRUE(descriptors.answer().succeeded);
  close(held);
  ASSERT_EQ(setenv("ZELMORA_TRIAL_DROPPED", "1", 1), 0);
  ASSERT_EQ(setenv("ZELMORA_TRIAL_KEPT", "1", 1), 0);
  {
    TrialRun dropped({"/bin/sh", "-c", "test -z \"$ZELMORA_TRIAL_DROPPED\""},
                     {"ZELMORA_TRIAL_DROPPED"});
    TrialRun kept({"/bin/sh", "-c", "test -n \"$ZELMORA_TRIAL_KEPT\""}, {"ZELMORA_TRIAL_DROPPED"});
    EXPECT_TRUE(dropped.answer().succeeded);
    EXPECT_TRUE(kept.answer().succeeded);
    // Never asked: the destructor reaps it.
    TrialRun unasked({"/bin/sh", "-c", "exit 1"}, {});
  }
  unsetenv("ZELMORA_TRIAL_DROPPED");
  unsetenv("ZELMORA_TRIAL_KEPT");
  // Cleared so that an old ECHILD cannot pass for a new one. The block above must have closed
  // first, as its destructors do the last reaping.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace zelmora::gtk::web
