#pragma once
// What the Flash piece keeps to itself and its own tests.

#include <webkit2/webkit2.h>

#include "flash/movie-file.h"
#include "flash/movie-scan.h"
#include "flash/sandbox.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelmora::gtk::flash {

// The rules this piece adapts, by the names its code and tests use.
using ::zelmora::flash::isInside;
using ::zelmora::flash::kMostScanned;
using ::zelmora::flash::MovieDrawing;
using ::zelmora::flash::movieDrawingName;
using ::zelmora::flash::MovieScan;
using ::zelmora::flash::playerPolicy;
using ::zelmora::flash::Sandbox;
using ::zelmora::flash::scanMovie;
using ::zelmora::flash::swfUsesNetwork;

// The public scheme: Ruffle's files and the player for http SWFs. Carries no local data.
inline constexpr const char kPublicScheme[] = "zelmora-ruffle";
// The local scheme: the player for local SWFs and the files of the folders the user opened.
inline constexpr const char kLocalScheme[] = "zelmora-flash";

// install() with the folder that holds ruffle/ and flash/ (the program folder by default).
void installFrom(WebKitWebContext* context, const std::string& resourceDir);

// What the user's one last navigation lets content reach. Each grant replaces the one before.
class Grant {
 public:
  Grant() = default;
  // The grant for an address the user opened: a local or http(s) SWF, or a local page.
  // A local SWF or page must exist as a regular file; anything else grants nothing.
  static Grant forAddress(const std::string& uri);

  Sandbox sandbox() const { return sandbox_; }
  // The SWF address the grant names as given, empty for a page or nothing.
  const std::string& swf() const { return swf_; }
  // The local SWF or page, resolved; empty for an http SWF or nothing.
  const std::string& real() const { return real_; }

  // A local file asked for by the full-screen player of this grant's SWF.
  bool playerMayRead(const std::string& path) const;
  // A local file asked for by a local page (pageUri, file://) to embed.
  bool pageMayEmbed(const std::string& pageUri, const std::string& path) const;
  // An http(s) address the web player's fetcher may fetch for this grant's SWF.
  bool mayFetch(const std::string& uri) const;
  // The file a request of its content names, resolved: as written, else (a tutorial made on
  // Windows) as Windows would find it inside the grant's folders; nullopt when neither.
  std::optional<std::string> onDisk(const std::string& path) const;

 private:
  Sandbox sandbox_ = Sandbox::None;
  std::string swf_;
  std::string real_;                  // the SWF or page, resolved
  std::vector<std::string> folders_;  // resolved folders whose files may be read
  std::string origin_;                // "http://host:port" of an http SWF
  // The folder the address named and the one it was found in, when they differ.
  std::pair<std::string, std::string> asked_;
};

// How far the web player's fetcher goes on one download.
struct FetchLimits {
  std::int64_t maxBytes = std::int64_t{512} << 20;
  unsigned stallSeconds = 30;
  // The defaults, or ZELMORA_FLASH_FETCH_LIMIT_MB and ZELMORA_FLASH_FETCH_STALL_SECONDS.
  static FetchLimits fromEnvironment();
};

// A stream that reads base and fails with G_IO_ERROR_MESSAGE_TOO_LARGE past most bytes, and
// whose reads end when cancellable (or the cancellable of a read) is cancelled. Owns a ref.
// prefix: bytes already read from base, given out first; they count towards most.
GInputStream* newCappedStream(GInputStream* base, GCancellable* cancellable, std::int64_t most,
                              std::string prefix = {});

// The limits the fetcher uses from now on.
void setFetchLimits(const FetchLimits& limits);

}  // namespace zelmora::gtk::flash
