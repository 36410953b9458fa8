#pragma once
// A short program run in the background whose exit says whether something works here (the
// engine's sandbox: can bubblewrap make its namespaces?). It starts at once, so its run
// overlaps the program's own start, and is asked for its answer later.

#include <sys/types.h>

#include <string>
#include <vector>

namespace zelmora::gtk::web {

class TrialRun {
 public:
  // Starts argv (argv[0] a full path) with the environment minus the names in withoutEnv,
  // standard input and output on /dev/null, its standard error kept for the answer, and no
  // other descriptor.
  TrialRun(const std::vector<std::string>& argv, const std::vector<std::string>& withoutEnv);
  // Waits for a run nobody asked about, so no child is left unreaped.
  ~TrialRun();
  TrialRun(const TrialRun&) = delete;
  TrialRun& operator=(const TrialRun&) = delete;

  struct Answer {
    bool started = false;  // false: the program could not be started; why says why
    bool succeeded = false;
    std::string why;  // a failure's standard error without trailing blanks, or "no reason given"
  };
  // Waits for the program to end (at once when it already has) and answers; the same answer
  // on every later call.
  const Answer& answer();

 private:
  pid_t pid_ = -1;
  int errorFd_ = -1;
  bool collected_ = false;
  Answer answer_;
};

}  // namespace zelmora::gtk::web
