#pragma once
// Starting other programs and ending the session.

#include <string>
#include <vector>

namespace zelmora::platform {

class Shell {
 public:
  enum class SessionEnd { LogOff, Restart, PowerOff };

  virtual ~Shell() = default;

  // The full path of a program found on PATH; empty when there is none.
  virtual std::string findProgram(const std::string& name) const = 0;

  // Starts the program detached, in its own session; not waited for, result unread.
  virtual void startDetached(const std::vector<std::string>& argv) = 0;

  // Asks the session manager at once, forced and without a question; a refusal is not
  // reported.
  virtual void endSession(SessionEnd how) = 0;
};

}  // namespace zelmora::platform
