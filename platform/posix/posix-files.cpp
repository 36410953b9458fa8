#include "platform/posix/posix-files.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/posix/windows-names.h"

namespace zelmora::posix {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells whether the close went well: some file systems report a failed
  // write only here.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

using Fill = std::function<bool(int fd)>;

// How long a pipe or a device may take no bytes at all before the write gives up.
constexpr int kStallMs = 1000;

// Writes everything; a descriptor left non-blocking (a pipe, a device) is waited on only while
// it takes bytes, and a stall of kStallMs fails the write.
bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        struct pollfd p = {fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, kStallMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
        continue;
      }
      return false;
    }
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The rest of fd; nullopt on a read error or when it holds more than limit bytes.
std::optional<std::string> readAll(int fd, std::size_t sizeHint, std::size_t limit) {
  std::string out;
  // One byte more than the expected size, so the end shows without growing the buffer.
  out.resize(sizeHint > 0 ? sizeHint + 1 : 64 * 1024);
  std::size_t used = 0;
  while (true) {
    if (used == out.size()) {
      if (used > limit) return std::nullopt;
      out.resize(out.size() * 2);
    }
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A non-blocking pipe or device has given what it holds now.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > limit) return std::nullopt;
  }
  out.resize(used);
  return out;
}

// Opens without waiting for the other end of a pipe. A regular file then reads and writes as
// usual; anything else stays non-blocking, so a silent writer or a slow reader cannot hold
// the main loop.
int openNoWait(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    int status = ::fcntl(fd, F_GETFL);
    if (status != -1) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

std::string dirName(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links one by one, so that a dangling link still names the file it points
// to; nullopt for a loop.
std::optional<std::string> followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> buffer(PATH_MAX);
    ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
    std::string link(buffer.data(), static_cast<std::size_t>(n));
    if (link.empty()) return std::nullopt;
    path = link[0] == '/' ? link : dirName(path) + "/" + link;
  }
  return std::nullopt;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

mode_t currentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// A device or a pipe: written where it is, never replaced.
bool writeInPlace(const std::string& path, const Fill& fill) {
  Fd fd(openNoWait(path, O_WRONLY));
  if (!fd.valid()) return false;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ||
      S_ISBLK(st.st_mode)) {
    return false;
  }
  bool ok = fill(fd.get());
  return fd.close() && ok;
}

enum class AtLink { Follow, Replace };

// Writes what fill gives into a new file beside the target and only then puts it in the
// target's place, so a failure at any point leaves the target as it was. source, when given,
// is the file being copied: it must not be the target, and a new target takes its rights.
// A target that is a symbolic link is followed, or itself replaced by the new file.
bool replaceFile(const std::string& path, const Fill& fill, const struct stat* source,
                 AtLink atLink) {
  if (path.empty() || path.back() == '/') return false;
  std::optional<std::string> resolved = followLinks(path);
  if (!resolved) return false;

  struct stat old;
  bool exists = ::stat(resolved->c_str(), &old) == 0;
  const int lookedUp = errno;
  if (exists && source && sameFile(old, *source)) return false;
  if (atLink == AtLink::Replace && *resolved != path) {
    // The name the user chose (and was asked about) is what gets replaced, never the file
    // the link leads to, wherever that lies.
    resolved = path;
    exists = false;
  } else if (!exists && lookedUp != ENOENT) {
    return false;
  }
  if (exists) {
    if (S_ISDIR(old.st_mode)) return false;
    // Writing over a disk would lose everything on it.
    if (S_ISBLK(old.st_mode)) return false;
    if (!S_ISREG(old.st_mode)) return writeInPlace(*resolved, fill);
    // A file the user may not write stays as it is, even in a folder where they may.
    if (::access(resolved->c_str(), W_OK) != 0) return false;
  }

  std::string base = baseName(*resolved);
  if (base.empty() || base == "." || base == "..") return false;
  std::unique_ptr<char, decltype(&std::free)> folder(
      ::realpath(dirName(*resolved).c_str(), nullptr), &std::free);
  if (!folder) return false;
  std::string dir = folder.get();
  std::string target = (dir == "/" ? "" : dir) + "/" + base;
  std::string temp = (dir == "/" ? "" : dir) + "/." + base.substr(0, 200) + ".XXXXXX";

  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.valid()) return false;
  bool ok = fill(fd.get());
  if (ok && exists) {
    // Owner first: a change of owner clears the set-id bits that fchmod then restores.
    if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
      // Only root may give a file away; the new file stays ours, with the old mode.
    }
    ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
  } else if (ok) {
    // As cp(1) does: a new copy takes its source's rights, less the umask.
    mode_t mode = source ? source->st_mode & 0777 : 0666;
    ok = ::fchmod(fd.get(), mode & ~currentUmask()) == 0;
  }
  ok = ok && ::fsync(fd.get()) == 0;
  ok = fd.close() && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself must survive a crash too.
  Fd folderFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.valid()) ::fsync(folderFd.get());
  return true;
}

}  // namespace

std::optional<std::string> PosixFiles::read(const std::string& path) {
  if (path.empty()) return std::nullopt;
  Fd fd(openNoWait(path, O_RDONLY));
  if (!fd.valid()) return std::nullopt;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  try {
    if (S_ISREG(st.st_mode)) {
      if (static_cast<std::uintmax_t>(st.st_size) > kFileLimit) return std::nullopt;
      return readAll(fd.get(), static_cast<std::size_t>(st.st_size), kFileLimit);
    }
    return readAll(fd.get(), 0, kStreamLimit);
  } catch (const std::bad_alloc&) {
    // A file larger than memory is as unreadable as a missing one.
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

platform::FileFacts PosixFiles::facts(const std::string& path) {
  using Kind = platform::FileFacts::Kind;
  platform::FileFacts facts;
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return facts;
  if (S_ISREG(st.st_mode)) {
    facts.kind = Kind::Regular;
  } else if (S_ISDIR(st.st_mode)) {
    facts.kind = Kind::Folder;
  } else if (S_ISFIFO(st.st_mode)) {
    facts.kind = Kind::Pipe;
  } else if (S_ISSOCK(st.st_mode)) {
    facts.kind = Kind::Socket;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    facts.kind = Kind::Device;
  } else {
    facts.kind = Kind::Other;
  }
  facts.device = static_cast<std::uint64_t>(st.st_dev);
  facts.inode = static_cast<std::uint64_t>(st.st_ino);
  facts.size = static_cast<std::uint64_t>(st.st_size);
  facts.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  facts.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return facts;
}

bool PosixFiles::write(const std::string& path, std::string_view bytes) {
  return replaceFile(
      path, [bytes](int fd) { return writeAll(fd, bytes.data(), bytes.size()); }, nullptr,
      AtLink::Follow);
}

bool PosixFiles::copy(const std::string& source, const std::string& target) {
  if (source.empty()) return false;
  Fd in(openNoWait(source, O_RDONLY));
  if (!in.valid()) return false;
  struct stat st;
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto stream = [&in](int out) {
    std::vector<char> buffer(1 << 20);
    while (true) {
      ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (n == 0) return true;
      if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
    }
  };
  return replaceFile(target, stream, &st, AtLink::Replace);
}

bool PosixFiles::exists(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

std::optional<std::string> PosixFiles::windowsName(const std::string& path,
                                                   const std::string& within) {
  return windowsNames().find(path, within);
}

std::string PosixFiles::programDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (true) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      // Without /proc the working folder is the best guess, and it is at least absolute.
      std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
      return cwd ? std::string(cwd.get()) : std::string();
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string exe(buffer.data(), static_cast<std::size_t>(n));
      auto slash = exe.rfind('/');
      // The root folder gives the empty text, so that folder + "/name" is always right.
      return slash == std::string::npos ? "." : exe.substr(0, slash);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string PosixFiles::favoritesFolder() {
  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const struct passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
    home = user->pw_dir;
  }
  while (!home.empty() && home.back() == '/') home.pop_back();
  std::string folder = home + "/Favorites";
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) ::mkdir(folder.c_str(), 0700);
  return folder;
}

}  // namespace zelmora::posix
