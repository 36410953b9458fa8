#pragma once
// What the Flash piece keeps to itself and its own tests.

#include <webkit2/webkit2.h>

#include "flash/grant.h"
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

// What the user's one last navigation lets content reach (flash/grant.h). Each grant replaces
// the one before.
using ::zelmora::flash::Grant;
// The grant for an address the user opened, over this machine's disk and drive table.
Grant grantForAddress(const std::string& uri);
// Grant::mayFetchFrom for an http(s) address.
bool mayFetch(const Grant& grant, const std::string& uri);
// Grant::pageMayEmbed for the address (file://) of the local page that asks.
bool pageMayEmbed(const Grant& grant, const std::string& pageUri, const std::string& path);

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
