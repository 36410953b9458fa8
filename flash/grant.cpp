#include "flash/grant.h"

#include <algorithm>
#include <string_view>

#include "flash/movie-file.h"

namespace zelmora::flash {
namespace {

bool endsWithSwf(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return tail == ".swf";
}

}  // namespace

std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool hiddenBelow(const std::string& real, const std::string& folder) {
  std::string_view rest(real);
  rest.remove_prefix(folder == "/" ? 0 : folder.size());
  for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
    if (rest[i] == '/' && rest[i + 1] == '.') return true;
  }
  return false;
}

Grant Grant::forAddress(const Opened& opened, const Disk& disk) {
  Grant grant;
  grant.disk_ = &disk;
  if (opened.local) {
    const std::string& path = opened.path;
    bool absolute = !path.empty() && path[0] == '/';
    auto real = absolute ? disk.resolve(path) : std::nullopt;
    // The user opened it: a name written on Windows is found as Windows would find it.
    if (!real && absolute) {
      // A Windows absolute name (file:///D:/课程/1.swf) through the drive table first.
      std::string named = disk.drivePath(path);
      if (named.empty()) named = path;
      real = disk.resolve(named);
      if (!real) {
        if (auto found = disk.findAsWindows(named, "/")) {
          real = disk.resolve(*found);
          // The movie's own requests name its folder as the address did.
          if (real) grant.asked_ = {folderOf(named), folderOf(*real)};
        }
      }
    }
    if (!real || !disk.isRegularFile(*real)) return grant;
    if (opened.swfName) {
      // A movie by its first bytes, not by its name: anything else named .swf opens nothing.
      std::string head = disk.head(*real, 4096);
      if (!hasSwfSignature(head)) return grant;
      grant.swf_ = opened.address;
      grant.sandbox_ =
          swfUsesNetwork(head) ? Sandbox::LocalWithNetwork : Sandbox::LocalWithFilesystem;
    } else {
      grant.sandbox_ = Sandbox::LocalPage;
    }
    grant.real_ = *real;
    // The folder as named and as resolved: a tutorial may link its movie from elsewhere.
    for (const std::string& folder : {folderOf(path), folderOf(*real)}) {
      auto where = disk.resolve(folder);
      if (where &&
          std::find(grant.folders_.begin(), grant.folders_.end(), *where) == grant.folders_.end())
        grant.folders_.push_back(*where);
    }
  } else if (opened.swfName) {
    grant.origin_ = opened.origin;
    if (!grant.origin_.empty()) {
      grant.swf_ = opened.address;
      grant.sandbox_ = Sandbox::Remote;
    }
  }
  return grant;
}

std::optional<std::string> Grant::onDisk(const std::string& path) const {
  if (!disk_ || path.empty() || path[0] != '/') return std::nullopt;
  if (auto real = disk_->resolve(path)) return real;
  // Only after the name as written missed, and only inside the grant's folders: a miss here
  // looks like any miss. A Windows absolute name (/D:/课程/a.xml) is first what the drive table
  // makes of it, and then bound by the same folders as any name.
  std::string asked = disk_->drivePath(path);
  if (asked.empty()) {
    asked = path;
  } else if (auto real = disk_->resolve(asked)) {
    return real;
  }
  if (!asked_.first.empty() && asked.compare(0, asked_.first.size() + 1, asked_.first + "/") == 0)
    asked = asked_.second + asked.substr(asked_.first.size());
  for (const auto& folder : folders_) {
    if (auto found = disk_->findAsWindows(asked, folder)) return disk_->resolve(*found);
  }
  return std::nullopt;
}

bool Grant::insideFolders(const std::string& real) const {
  for (const auto& folder : folders_) {
    if (isInside(real, folder) && !hiddenBelow(real, folder)) return true;
  }
  return false;
}

bool Grant::playerMayRead(const std::string& path) const {
  auto real = onDisk(path);
  if (!real || !disk_->isRegularFile(*real)) return false;
  if (sandbox_ == Sandbox::LocalWithNetwork) return *real == real_;
  if (sandbox_ != Sandbox::LocalWithFilesystem) return false;
  return insideFolders(*real);
}

bool Grant::pageMayEmbed(const std::string& pagePath, const std::string& path) const {
  if (sandbox_ != Sandbox::LocalPage || path.empty() || path[0] != '/' || !endsWithSwf(path))
    return false;
  auto page = pagePath.empty() ? std::nullopt : disk_->resolve(pagePath);
  auto real = onDisk(path);
  if (!page || !real || !disk_->isRegularFile(*real) || !hasSwfSignature(disk_->head(*real, 3)))
    return false;
  return insideFolders(*page) && insideFolders(*real);
}

bool Grant::mayFetchFrom(const std::string& origin) const {
  return sandbox_ == Sandbox::Remote && !origin_.empty() && origin == origin_;
}

}  // namespace zelmora::flash
