/*
 * Checks how a mount table and a home folder become a list of drive letters. C is the root and D
 * the home folder, and mounts below the usual places for removable and extra disks follow from E
 * in table order. Most of this runs on mount text passed in, so the results do not depend on the
 * machine. The last test asks the real system and therefore checks only the first two drives,
 * while it changes HOME and puts it back.
 */
#include "platform/drives.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace zelmora::platform {
namespace {

// Flattens the list into one string such as "C=/;D=/home/u;", so one comparison covers letters,
// paths and order.
std::string describe(const std::vector<Drive>& drives) {
  std::string out;
  for (const auto& d : drives) out += std::string(1, d.letter) + "=" + d.mountPoint + ";";
  return out;
}

// Only mounts below /media, /mnt and /run/media are taken; those folders themselves and the
// similar /mediaX are not. The table writes blanks, tabs and backslashes as octal escapes, so \040
// has to come back as a blank, while a backslash without digits stays as it is. The mount listed
// twice gets one letter, and the malformed lines are skipped.
constexpr const char* kMounts =
    "sysfs /sys sysfs rw,nosuid,nodev,noexec,relatime 0 0\n"
    "proc /proc proc rw,nosuid,nodev,noexec,relatime 0 0\n"
    "/dev/vda1 / ext4 rw,relatime 0 0\n"
    "tmpfs /run tmpfs rw,nosuid,nodev 0 0\n"
    "/dev/sdb1 /media/u/USB\\040Stick vfat rw 0 0\n"
    "/dev/sdc1 /mnt/data ext4 rw 0 0\n"
    "/dev/sr0 /run/media/u/CD\\134ROM iso9660 ro 0 0\n"
    "/dev/sdc1 /mnt/data ext4 rw 0 0\n"
    "tmpfs /mnt tmpfs rw 0 0\n"
    "tmpfs /media tmpfs rw 0 0\n"
    "/dev/sdd1 /mediaX/x ext4 rw 0 0\n"
    "broken-line\n"
    "\n"
    "/dev/sde1 /media/u/tab\\011name\\ ext4 rw 0 0\n"
    "/dev/sdf1 /home/u/mnt ext4 rw 0 0\n";

TEST(Drives, FromMountTable) {
  struct Row {
    const char* name;
    std::string mounts;
    std::string home;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"no mounts", "", "/home/u", "C=/;D=/home/u;"},
      {"home with trailing slashes", "", "/home/u//", "C=/;D=/home/u;"},
      {"home is the root", "", "/", "C=/;D=/;"},
      {"empty home", "", "", "C=/;D=/;"},
      {"table", kMounts, "/home/u",
       "C=/;D=/home/u;E=/media/u/USB Stick;F=/mnt/data;G=/run/media/u/CD\\ROM;"
       "H=/media/u/tab\tname\\;"},
      {"last field without a line break", "/dev/x /mnt/y ext4 rw 0 0", "/home/u",
       "C=/;D=/home/u;E=/mnt/y;"},
      {"a mount on home itself is not listed twice", "/dev/x /media/h ext4 rw 0 0\n", "/media/h",
       "C=/;D=/media/h;"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(describe(drivesFrom(r.mounts, r.home)), r.expected);
  }
}

TEST(Drives, LettersStopAtZ) {
  std::string mounts;
  for (int i = 0; i < 30; ++i) mounts += "/dev/x /mnt/d" + std::to_string(i) + " ext4 rw 0 0\n";
  auto drives = drivesFrom(mounts, "/home/u");
  // E to Z are 22 letters, so with C and D the list ends at 24 and the 30 mounts are used only
  // from d0 to d21.
  ASSERT_EQ(drives.size(), 24u);
  EXPECT_EQ(drives[2].letter, 'E');
  EXPECT_EQ(drives[2].mountPoint, "/mnt/d0");
  EXPECT_EQ(drives.back().letter, 'Z');
  EXPECT_EQ(drives.back().mountPoint, "/mnt/d21");
}

TEST(Drives, ListDrivesStartsWithRootAndHome) {
  const char* old = std::getenv("HOME");
  // Copied at once, because changing HOME later may invalidate the pointer that getenv gave.
  std::string saved = old ? old : "";
  const struct passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  // Passed through the same function so that the expected path has its trailing slashes removed in
  // the same way.
  std::string expectedHome = drivesFrom("", user->pw_dir)[1].mountPoint;
  struct Row {
    const char* name;
    const char* home;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"HOME set", "/srv/someone/", "/srv/someone"},
      {"HOME empty", "", expectedHome},
      {"HOME unset", nullptr, expectedHome},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.home) {
      ::setenv("HOME", r.home, 1);
    } else {
      ::unsetenv("HOME");
    }
    auto drives = listDrives();
    // The machine may have further mounts, so only a minimum is required before the first two are
    // read.
    ASSERT_GE(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].mountPoint, "/");
    EXPECT_EQ(drives[1].letter, 'D');
    EXPECT_EQ(drives[1].mountPoint, r.expected);
  }
  if (old) {
    ::setenv("HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

}  // namespace
}  // namespace zelmora::platform
