#pragma once
// Files as the viewer's rules use them. Paths are local paths as the file dialogs give them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora::platform {

// What a path names, as looked up without opening it.
struct FileFacts {
  enum class Kind { Missing, Regular, Folder, Pipe, Socket, Device, Other };
  Kind kind = Kind::Missing;
  // Which file it is and which version of it: equal facts name the same unchanged file.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;  // the inode's change time: rights and owner count too

  friend bool operator==(const FileFacts&, const FileFacts&) = default;
};

class Files {
 public:
  virtual ~Files() = default;

  // The whole file as bytes; nullopt when it cannot be opened or read (missing, a folder,
  // no rights). Never waits: a pipe or a device gives what it holds at once (a pipe with
  // no writer, or one whose writer has written nothing, gives the empty text).
  virtual std::optional<std::string> read(const std::string& path) = 0;

  // What path names now, symbolic links followed; nothing is opened, so a pipe or a device
  // is never woken. Missing also when it cannot be looked up (the empty path, no rights on a
  // folder on the way, a dangling link).
  virtual FileFacts facts(const std::string& path) = 0;

  // Writes the bytes so that what is on disk is never lost: a regular file (or a new name)
  // is written beside the target, flushed, then put in its place with the old file's
  // permissions; a symbolic link is followed and the file it names is replaced; a target
  // that is not a regular file (a device, a pipe) is written in place, never replaced.
  // false on any failure, and then a regular target is untouched.
  virtual bool write(const std::string& path, std::string_view bytes) = 0;

  // Copies source onto target. false when the source cannot be read, when both name the same
  // file (which stays intact), or on any failure; a failed copy leaves no half-written target.
  // A target that is a symbolic link is itself replaced: the file it points to stays as it is.
  virtual bool copy(const std::string& source, const std::string& target) = 0;

  // Whether something (a file, a folder, anything stat() finds through links) is at path.
  virtual bool exists(const std::string& path) = 0;

  // The file a name written on Windows means, for a path that does not exist as written: each
  // component below the folder within matched ignoring case (Unicode simple case folding), "\"
  // and "/" alike, names on disk that are not UTF-8 read as GBK; among names that differ only
  // by case the first in byte order that leads to a file. nullopt when path does not lie in
  // within or nothing matches. Symbolic links and hidden names are as in an exact name.
  virtual std::optional<std::string> windowsName(const std::string& path,
                                                 const std::string& within) = 0;

  // The folder of the program file, without a trailing slash.
  virtual std::string programDirectory() = 0;

  // The user's Favorites folder (~/Favorites), created empty when missing; read afresh each
  // time.
  virtual std::string favoritesFolder() = 0;
};

}  // namespace zelmora::platform
