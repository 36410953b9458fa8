/*
 * Turns the text of the mount table into lettered drives. listDrives collects the two inputs, that
 * text and the home folder, and drivesFrom assigns the letters from its arguments alone. Letters
 * follow table order, so a mount's letter can change when an earlier one comes or goes.
 */
#include "platform/drives.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace zelmora::platform {
namespace {

// /proc/mounts writes blanks and a few other bytes as octal escapes ("\040").
std::string unescapeMountField(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A first digit up to 3 keeps the value within one byte: "\040" gives 0*64 + 4*8 + 0 = 32, a
    // blank. A backslash without three such digits is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool userVisibleMount(const std::string& mountPoint) {
  for (std::string_view root : {"/media/", "/mnt/", "/run/media/"}) {
    if (mountPoint.size() > root.size() && mountPoint.compare(0, root.size(), root) == 0)
      return true;
  }
  return false;
}

}  // namespace

std::vector<Drive> drivesFrom(std::string_view mounts, const std::string& home) {
  std::vector<Drive> drives;
  drives.push_back({'C', "/"});
  std::string homeFolder = home;
  while (homeFolder.size() > 1 && homeFolder.back() == '/') homeFolder.pop_back();
  if (homeFolder.empty()) homeFolder = "/";
  drives.push_back({'D', homeFolder});

  std::istringstream lines{std::string(mounts)};
  std::string line;
  char next = 'E';
  while (std::getline(lines, line) && next <= 'Z') {
    std::istringstream fields(line);
    std::string device, mountPoint;
    if (!(fields >> device >> mountPoint)) continue;
    // Decoded only after the split, since a decoded blank would cut the field short.
    mountPoint = unescapeMountField(mountPoint);
    if (!userVisibleMount(mountPoint)) continue;
    bool seen = false;
    // C and D are compared too, so a home folder under /mnt gets no second letter.
    for (const auto& d : drives) seen = seen || d.mountPoint == mountPoint;
    if (seen) continue;
    drives.push_back({next++, mountPoint});
  }
  return drives;
}

std::vector<Drive> listDrives() {
  std::ifstream in("/proc/mounts");
  std::stringstream text;
  // An unreadable table leaves the text empty, which still yields C and D.
  text << in.rdbuf();
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    // As the favorites folder does: without HOME the password database knows the home.
    const struct passwd* user = ::getpwuid(::getuid());
    home = user && user->pw_dir ? user->pw_dir : "/";
  }
  return drivesFrom(text.str(), home);
}

}  // namespace zelmora::platform
