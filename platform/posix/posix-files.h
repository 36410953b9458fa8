#pragma once
// Files on a POSIX system.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace zelmora::posix {

class PosixFiles : public platform::Files {
 public:
  // Whole reads stop here: beyond it a file gives nullopt rather than take all memory (a
  // sparse file of a terabyte reads as zeros). A pipe or a device may never end, so it gets
  // the smaller limit.
  static constexpr std::size_t kFileLimit = std::size_t{1} << 30;
  static constexpr std::size_t kStreamLimit = std::size_t{64} << 20;

  std::optional<std::string> read(const std::string& path) override;
  platform::FileFacts facts(const std::string& path) override;
  bool write(const std::string& path, std::string_view bytes) override;
  // Only a regular file is copied: a device or a pipe has no end to wait for.
  bool copy(const std::string& source, const std::string& target) override;
  bool exists(const std::string& path) override;
  // Shares its folder listings with every other user of posix::windowsNames().
  std::optional<std::string> windowsName(const std::string& path,
                                         const std::string& within) override;
  std::string programDirectory() override;
  // $HOME/Favorites (the password database's home when HOME is unset or empty), made with
  // mode 0700 when missing: it tells what the user reads, so it is private like the XDG data
  // folders.
  std::string favoritesFolder() override;
};

}  // namespace zelmora::posix
