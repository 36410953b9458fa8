/*
 * Turns addresses into the facts the grant rules compare, and lends those rules this machine's
 * disk. grantForAddress fills an Opened and passes it with the shared RealDisk to
 * Grant::forAddress; mayFetch and pageMayEmbed reduce a full address to its origin or path before
 * they ask the Grant.
 */
#include <optional>

#include "platform/address.h"
#include "platform/drives.h"
#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/flash-internal.h"
#include "platform/posix/windows-names.h"

namespace zelmora::gtk::flash {
namespace {

namespace rules = ::zelmora::flash;

// The disk the grant rules ask, as it is: links resolved by the system, names written on
// Windows found by the name resolver, drives from the drive table.
class RealDisk : public rules::Disk {
 public:
  std::optional<std::string> resolve(const std::string& path) const override {
    return resolved(path);
  }
  bool isRegularFile(const std::string& path) const override { return flash::isRegularFile(path); }
  std::string head(const std::string& path, std::size_t most) const override {
    return readHead(path, most);
  }
  std::optional<std::string> findAsWindows(const std::string& path,
                                           const std::string& folder) const override {
    return posix::windowsNames().find(path, folder);
  }
  std::string drivePath(const std::string& path) const override {
    // The drive table is asked for at each call, not kept here.
    return platform::drivePath(path, platform::listDrives());
  }
};

const rules::Disk& realDisk() {
  static const RealDisk disk;
  return disk;
}

}  // namespace

Grant grantForAddress(const std::string& uri) {
  rules::Opened opened;
  opened.address = uri;
  opened.local = schemeOf(uri) == "file";
  if (opened.local) opened.path = pathOfFileUri(uri);
  opened.swfName = isSwfAddress(uri);
  if (!opened.local) opened.origin = originOf(uri);
  return Grant::forAddress(opened, realDisk());
}

bool mayFetch(const Grant& grant, const std::string& uri) {
  return grant.mayFetchFrom(originOf(uri));
}

bool pageMayEmbed(const Grant& grant, const std::string& pageUri, const std::string& path) {
  return grant.pageMayEmbed(pathOfFileUri(pageUri), path);
}

}  // namespace zelmora::gtk::flash
