#pragma once
// The parts of the web view that need no display: languages, shortcuts, error pages, names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora::gtk::web {

// The BCP 47 tag pages should see for a POSIX locale name, looked up the way gettext does
// (LC_ALL, then LC_MESSAGES, then LANG, the first that is set and not empty):
// "zh_CN.UTF-8" → "zh-CN", "sr_RS@latin" → "sr-RS"; C, POSIX, empty or unparsable → "en-US".
std::string languageTagFor(std::string_view lcAll, std::string_view lcMessages,
                           std::string_view lang);

// The address a Windows Internet Shortcut holds: [InternetShortcut] URL=…, group and key
// names in any case, bytes that are not UTF-8 read as GB18030. nullopt when the text has no
// such address or names a scheme other than http, https, ftp or file.
std::optional<std::string> shortcutAddress(std::string_view fileBytes);

// True when uri begins with "scheme:", the scheme in any case.
bool hasScheme(std::string_view uri, std::string_view scheme);

// True when a file:// URI's path ends in ".url" in any case (query and fragment ignored).
bool isShortcutUri(std::string_view uri);

// A small page of our own that says why the address could not be shown.
std::string errorPageHtml(std::string_view heading, std::string_view detail,
                          std::string_view address);

// A file name to offer when saving a page: the title, else the last part of the address,
// else "网页", without characters a file name cannot carry, ending in extension (".html").
std::string suggestedFileName(std::string_view title, std::string_view uri,
                              std::string_view extension);

// True when a file name asks for a web archive (".mht" or ".mhtml", any case).
bool wantsWebArchive(std::string_view fileName);

// The memory limit, in MB, of each of the engine's web and network processes: the setting's
// text when it is a whole number from kLeastMemoryLimitMb to kMostMemoryLimitMb, else a
// third of the machine's memory (physicalMb), at least kLeastDefaultLimitMb and at most
// kMostDefaultLimitMb. A process past its limit is ended by the engine.
inline constexpr unsigned kLeastMemoryLimitMb = 64;
inline constexpr unsigned kMostMemoryLimitMb = 1024 * 1024;
inline constexpr unsigned kLeastDefaultLimitMb = 512;
inline constexpr unsigned kMostDefaultLimitMb = 2048;
unsigned memoryLimitMb(std::string_view setting, std::uint64_t physicalMb);

// Whether a page whose web process died is loaded again by itself. The first death reloads;
// a death before the reloaded page has stayed up for `window` is a crash loop and gives up
// (the caller shows its error page); once it has stayed up that long, a death reloads again.
// Times are monotonic microseconds.
class CrashRecovery {
 public:
  static constexpr std::int64_t kDefaultWindowUs = 10'000'000;
  explicit CrashRecovery(std::int64_t windowUs = kDefaultWindowUs) : windowUs_(windowUs) {}

  // The user (or the program for the user) went somewhere: the next death reloads.
  void reset() { state_ = State::Calm; }
  // A page committed at now; counts only for the page an automatic reload brought back.
  void pageUp(std::int64_t nowUs);
  // The web process died at now: true = reload the page, false = give up.
  bool died(std::int64_t nowUs);

 private:
  enum class State { Calm, Reloading, Up, GaveUp };
  std::int64_t windowUs_;
  State state_ = State::Calm;
  std::int64_t upSinceUs_ = 0;
};

// The window of CrashRecovery from a setting's text in milliseconds (for tests); empty or not
// a whole number from 1 to 3600000 gives the default.
std::int64_t crashWindowUs(std::string_view setting);

}  // namespace zelmora::gtk::web
