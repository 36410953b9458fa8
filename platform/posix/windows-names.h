#pragma once
// Names written on Windows, found on this file system. Windows ignores case in names, and zips
// made on Chinese Windows keep their names in GBK, so a tutorial's "\Pics\A.PNG" means the file
// pics/a.png here, and its 课程.html may lie on disk as GBK bytes.

#include <sys/types.h>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/posix/iconv-codec.h"

namespace zelmora::posix {

class WindowsNames {
 public:
  // The file path names as Windows would find it inside the folder within: path is absolute,
  // "\" and "/" alike; "." and ".." are taken by name, never above within. Each component
  // past within that does not exist as written is matched against its folder's entries by
  // their names read as UTF-8 (or, when they are not UTF-8, as GBK; see also zipReading) under
  // simple case folding.
  // Where several entries match, they are tried in byte order and the first that leads to an
  // existing file wins (so "pics/" beats "PICS" when a folder is needed). Symbolic links are
  // followed as the system follows them, hidden names stay hidden (a leading "." matches only a
  // leading "."): whoever asks applies its own rules to the result as to an exact name.
  //
  // Returns within followed by the names as they are on disk; nullopt when path does not lie
  // inside within or nothing matches. The components of within may be named in another case or
  // in GBK's reading (within is as on disk): the path is then taken inside within all the same. The
  // name as written is tried first at each step, so call this only after the whole path missed: a
  // name that exists costs the caller's own look-up and nothing here.
  std::optional<std::string> find(std::string_view path, std::string_view within);

  // The form two names are compared in: decoded (UTF-8, else GBK) and case folded. Empty for
  // a name that is neither.
  std::string comparable(std::string_view name) const;

  // A name on disk read as GBK, when it holds anything but ASCII and all of it is GBK; empty
  // otherwise. A name may be valid as both: then it counts under both readings.
  std::string gbkReading(std::string_view name) const;

  // A UTF-8 name on disk that an unpacker made of a zip's GBK bytes by reading them as code
  // page 437 (课程 as "┐╬│╠"), read back as GBK; empty for any other name. It counts under this
  // reading too.
  std::string zipReading(std::string_view name) const;

 private:
  struct Folder {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    // Entries by comparable name (and by their GBK reading too), each list in byte order.
    std::unordered_map<std::string, std::vector<std::string>> byName;
    std::size_t entries = 0;
  };

  std::optional<std::string> walk(const std::string& folder,
                                  const std::vector<std::string_view>& rest, std::size_t at,
                                  int& tries);
  const Folder* listing(const std::string& folder);

  IconvCodec codec_;
  std::unordered_map<std::string, Folder> folders_;
  Folder scratch_;  // a listing too fresh or too large to keep, for the look-up at hand
  std::size_t cachedEntries_ = 0;
};

// The one the program shares, so every way to a file shares its folder listings.
WindowsNames& windowsNames();

// The folder whose names a local page (pagePath, absolute) may reach as Windows finds them: the
// program folder when the page lies in it, since a tutorial's pages name each other across its
// folders; else the page's own folder. Compared by name, not resolved.
std::string namesFolderFor(std::string_view pagePath, std::string_view programFolder);

}  // namespace zelmora::posix
