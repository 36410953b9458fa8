#pragma once
// Drive letters the way a Windows port layer shows them: C: is /, D: the home folder, then
// E:, F: … for the other user-visible mounts (under /media, /mnt, /run/media).

#include <string>
#include <string_view>
#include <vector>

namespace zelmora::platform {

struct Drive {
  char letter = 'C';
  std::string mountPoint;  // without a trailing slash, except "/"
};

// Reads the mount table afresh. home is the home folder; mounts is the text of /proc/mounts.
std::vector<Drive> drivesFrom(std::string_view mounts, const std::string& home);
// The machine's drives now.
std::vector<Drive> listDrives();

}  // namespace zelmora::platform
