#include <algorithm>
#include <optional>

#include "flash/movie-file.h"
#include "platform/address.h"
#include "platform/drives.h"
#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/flash-internal.h"
#include "platform/posix/windows-names.h"
#include "platform/text.h"

namespace zelmora::gtk::flash {

namespace rules = ::zelmora::flash;
using platform::text::endsWithNoCase;

Grant Grant::forAddress(const std::string& uri) {
  Grant grant;
  if (schemeOf(uri) == "file") {
    std::string path = pathOfFileUri(uri);
    auto real = path.empty() || path[0] != '/' ? std::nullopt : resolved(path);
    // The user opened it: a name written on Windows is found as Windows would find it.
    if (!real && !path.empty() && path[0] == '/') {
      // A Windows absolute name (file:///D:/课程/1.swf) through the drive table first.
      std::string named = platform::drivePath(path, platform::listDrives());
      if (named.empty()) named = path;
      real = resolved(named);
      if (!real) {
        if (auto found = posix::windowsNames().find(named, "/")) {
          real = resolved(*found);
          // The movie's own requests name its folder as the address did.
          if (real) grant.asked_ = {folderOf(named), folderOf(*real)};
        }
      }
    }
    if (!real || !isRegularFile(*real)) return grant;
    if (isSwfAddress(uri)) {
      // A movie by its first bytes, not by its name: anything else named .swf opens nothing.
      std::string head = readHead(*real, 4096);
      if (!rules::hasSwfSignature(head)) return grant;
      grant.swf_ = uri;
      grant.sandbox_ =
          swfUsesNetwork(head) ? Sandbox::LocalWithNetwork : Sandbox::LocalWithFilesystem;
    } else {
      grant.sandbox_ = Sandbox::LocalPage;
    }
    grant.real_ = *real;
    // The folder as named and as resolved: a tutorial may link its movie from elsewhere.
    for (const std::string& folder : {folderOf(path), folderOf(*real)}) {
      auto where = resolved(folder);
      if (where &&
          std::find(grant.folders_.begin(), grant.folders_.end(), *where) == grant.folders_.end())
        grant.folders_.push_back(*where);
    }
  } else if (isSwfAddress(uri)) {
    grant.origin_ = originOf(uri);
    if (!grant.origin_.empty()) {
      grant.swf_ = uri;
      grant.sandbox_ = Sandbox::Remote;
    }
  }
  return grant;
}

std::optional<std::string> Grant::onDisk(const std::string& path) const {
  if (path.empty() || path[0] != '/') return std::nullopt;
  if (auto real = resolved(path)) return real;
  // Only after the name as written missed, and only inside the grant's folders: a miss here
  // looks like any miss. A Windows absolute name (/D:/课程/a.xml) is first what the drive table
  // makes of it, and then bound by the same folders as any name.
  std::string asked = platform::drivePath(path, platform::listDrives());
  if (asked.empty()) {
    asked = path;
  } else if (auto real = resolved(asked)) {
    return real;
  }
  if (!asked_.first.empty() && asked.compare(0, asked_.first.size() + 1, asked_.first + "/") == 0)
    asked = asked_.second + asked.substr(asked_.first.size());
  for (const auto& folder : folders_) {
    if (auto found = posix::windowsNames().find(asked, folder)) return resolved(*found);
  }
  return std::nullopt;
}

bool Grant::playerMayRead(const std::string& path) const {
  auto real = onDisk(path);
  if (!real || !isRegularFile(*real)) return false;
  if (sandbox_ == Sandbox::LocalWithNetwork) return *real == real_;
  if (sandbox_ != Sandbox::LocalWithFilesystem) return false;
  for (const auto& folder : folders_) {
    if (isInside(*real, folder) && !hiddenBelow(*real, folder)) return true;
  }
  return false;
}

bool Grant::pageMayEmbed(const std::string& pageUri, const std::string& path) const {
  if (sandbox_ != Sandbox::LocalPage || path.empty() || path[0] != '/' ||
      !endsWithNoCase(path, ".swf"))
    return false;
  auto page = resolved(pathOfFileUri(pageUri));
  auto real = onDisk(path);
  if (!page || !real || !isRegularFile(*real) || !rules::hasSwfSignature(readHead(*real, 3)))
    return false;
  auto inside = [this](const std::string& p) {
    for (const auto& folder : folders_) {
      if (isInside(p, folder) && !hiddenBelow(p, folder)) return true;
    }
    return false;
  };
  return inside(*page) && inside(*real);
}

bool Grant::mayFetch(const std::string& uri) const {
  return sandbox_ == Sandbox::Remote && !origin_.empty() && originOf(uri) == origin_;
}

}  // namespace zelmora::gtk::flash
