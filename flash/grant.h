#pragma once
// What the user's one last navigation lets content reach: the sandbox of the movie or page the
// user opened, the folders its files may come from, the server its fetcher may reach.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flash/sandbox.h"

namespace zelmora::flash {

// What the grant asks of the disk and of the drive table.
class Disk {
 public:
  virtual ~Disk() = default;
  // The absolute path with its links, "." and ".." resolved; nullopt when it names nothing.
  virtual std::optional<std::string> resolve(const std::string& path) const = 0;
  virtual bool isRegularFile(const std::string& path) const = 0;
  // The first bytes of a regular file; empty for anything else (never waits on a FIFO).
  virtual std::string head(const std::string& path, std::size_t most) const = 0;
  // The file a name written on Windows stands for inside folder (a resolved folder): the name
  // in any case, GBK names; nullopt when there is none.
  virtual std::optional<std::string> findAsWindows(const std::string& path,
                                                   const std::string& folder) const = 0;
  // The local path a Windows absolute name means through the drive table (/D:/课程/a.xml);
  // empty for any other name.
  virtual std::string drivePath(const std::string& path) const = 0;
};

// An address the user opened, as the grant reads it.
struct Opened {
  std::string address;   // as given: the grant's swf()
  bool local = false;    // a file:// address
  std::string path;      // local: the decoded path; empty when it is malformed
  bool swfName = false;  // a file or http(s) address whose path ends in ".swf", in any case
  std::string origin;    // http(s): "scheme://host:port"; empty without a host
};

// The folder of a path ("/" for "/a", "." for "a").
std::string folderOf(const std::string& path);

// True when a resolved name below folder passes through a hidden file or folder (".ssh/…",
// ".config/…"): tutorials keep nothing there, and that is where a home folder keeps its keys.
bool hiddenBelow(const std::string& real, const std::string& folder);

class Grant {
 public:
  Grant() = default;
  // The grant for an address the user opened: a local or http(s) SWF, or a local page. A local
  // SWF or page must exist as a regular file (a name written on Windows is found as Windows
  // would find it), a SWF must begin like one; anything else grants nothing. disk must outlive
  // the grant.
  static Grant forAddress(const Opened& opened, const Disk& disk);

  Sandbox sandbox() const { return sandbox_; }
  // The SWF address the grant names as given, empty for a page or nothing.
  const std::string& swf() const { return swf_; }
  // The local SWF or page, resolved; empty for an http SWF or nothing.
  const std::string& real() const { return real_; }

  // A local file asked for by the full-screen player of this grant's SWF.
  bool playerMayRead(const std::string& path) const;
  // A local file asked for to embed by the local page at pagePath (decoded, unresolved).
  bool pageMayEmbed(const std::string& pagePath, const std::string& path) const;
  // An address of origin ("scheme://host:port") the web player's fetcher may fetch.
  bool mayFetchFrom(const std::string& origin) const;
  // The file a request of its content names, resolved: as written, else as the drive table
  // maps a Windows absolute name, else (a tutorial made on Windows) as Windows would find it
  // inside the grant's folders; nullopt when none.
  std::optional<std::string> onDisk(const std::string& path) const;

 private:
  bool insideFolders(const std::string& real) const;

  const Disk* disk_ = nullptr;
  Sandbox sandbox_ = Sandbox::None;
  std::string swf_;
  std::string real_;                  // the SWF or page, resolved
  std::vector<std::string> folders_;  // resolved folders whose files may be read
  std::string origin_;                // "http://host:port" of an http SWF
  // The folder the address named and the one it was found in, when they differ.
  std::pair<std::string, std::string> asked_;
};

}  // namespace zelmora::flash
