/*
 * Runs a child program with its standard error on a pipe, and later turns that text and the exit
 * status into an answer. The constructor spawns and returns without waiting; answer() drains the
 * pipe, reaps the child and keeps the result, and the destructor goes through answer() as well.
 * collected_ is false just while a child and the pipe's read end are still owned, so a run that
 * never started has nothing to wait for.
 */
#include "platform/gtk/web/trial-run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace zelmora::gtk::web {
namespace {

// A refusal is one line or a few; more is not read into the message.
constexpr std::size_t kLongestReason = 4096;

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

}  // namespace

TrialRun::TrialRun(const std::vector<std::string>& argv,
                   const std::vector<std::string>& withoutEnv) {
  collected_ = true;  // until it runs
  if (argv.empty()) {
    answer_.why = "no program named";
    return;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawn takes arrays ended by a null pointer; the entries point into argv's strings, which
  // outlive the call.
  args.push_back(nullptr);
  std::vector<char*> environment;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    bool dropped = false;
    // The '=' must follow the name directly: LD_PRELOAD drops "LD_PRELOAD=x" but keeps
    // "LD_PRELOAD_X=x".
    for (const std::string& name : withoutEnv)
      dropped = dropped || (entry.size() > name.size() && entry.starts_with(name) &&
                            entry[name.size()] == '=');
    if (!dropped) environment.push_back(*e);
  }
  environment.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    answer_.why = std::string("no pipe for its answer: ") + std::strerror(errno);
    return;
  }
  // posix_spawn, not GLib's spawn: a program that links WebKit forks slowly (5 ms at start-up,
  // page tables of 180 libraries), and no descriptor but the three reaches the child.
  FileActions files;
  posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&files.actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1);
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, args[0], &files.actions, nullptr, args.data(), environment.data());
  // While this process held the write end, answer() would never read the end of the pipe.
  close(pipeFds[1]);
  if (failed) {
    close(pipeFds[0]);
    answer_.why = std::strerror(failed);
    return;
  }
  pid_ = pid;
  errorFd_ = pipeFds[0];
  collected_ = false;
  answer_.started = true;
}

TrialRun::~TrialRun() { answer(); }

const TrialRun::Answer& TrialRun::answer() {
  if (collected_) return answer_;
  collected_ = true;
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(errorFd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Reading goes on past the limit, so a talkative child cannot block on a full pipe. The text
    // ends at 4095 + 512 bytes at most.
    if (text.size() < kLongestReason) text.append(buffer, static_cast<std::size_t>(n));
  }
  close(errorFd_);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal counts as failed, whatever it wrote.
  answer_.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!answer_.succeeded) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    answer_.why = text.empty() ? "no reason given" : text;
  }
  return answer_;
}

}  // namespace zelmora::gtk::web
