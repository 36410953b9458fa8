#pragma once
// The program-wide values: each empty at start, living until exit. The subsystems reach the
// ones they share through their views.

#include <string>

namespace zelmora {

struct ProgramValues {
  std::string startAddress;
  std::string playlistText;
  std::string savedListFile;
  std::string searchUrl;
  std::string savedQuery;
  std::string openedFile;
  std::string copyTarget;
  std::string hideCountdown;
  // Where 主页 goes: the start page as start-up opened it; empty where 1.txt named none.
  std::string homePage;
};

}  // namespace zelmora
