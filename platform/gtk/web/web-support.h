#pragma once
// The parts of the web view that need no display: languages, shortcuts, error pages, names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What the buttons of an error page open: the view takes backUri as the sign to go back in
// its history and reloadUri as the sign to load the failed address again (empty: the button
// is shown disabled). The page itself runs no script.
struct ErrorPageActions {
  std::string backUri;
  std::string reloadUri;
};

// A small page of our own that says why the address could not be shown, with 返回 and 刷新
// (a button that cannot act is shown disabled).
std::string errorPageHtml(std::string_view heading, std::string_view detail,
                          std::string_view address, ErrorPageActions actions = {});

// Why a load failed, in words for people: the heading and the sentence of our error page for
// an error of the engine, GIO or the network (its domain's name and code). Never the engine's
// own English text; an error not known here gets a general sentence.
struct FailureText {
  std::string heading;
  std::string detail;
};
FailureText loadFailureText(std::string_view domain, int code);

// The page for a site whose answer sent the view on to a local file or one of the program's
// own addresses, which a page from the network may not open.
FailureText localRedirectText();

// True when a redirect from a page of the network to uri would leave the web (anything but
// http and https).
bool leavesTheWeb(std::string_view uri);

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

// The process ids a /proc/<pid>/task/<tid>/children text lists (blank-separated); whatever is
// not a positive number is skipped.
std::vector<int> childPids(std::string_view text);

// True for the name (/proc/<pid>/comm, its newline or not) of the engine's web or network
// process, whose names the kernel cuts to 15 characters.
bool isEngineProcess(std::string_view comm);

// Resident memory of a process that is its own, not file pages it may share with others, in
// KB, from the text of /proc/<pid>/statm (sizes in pages of pageKb); nullopt when the text is
// not that.
std::optional<std::uint64_t> ownResidentKb(std::string_view statm, long pageKb);

// How long the memory watch may wait before it looks again, in milliseconds: the time until
// a process at highestKb could pass its limit by a fifth, growing at the fastest rate seen since
// the last look or at kFastestGrowthKbPerSecond when that is faster, from kShortestWatchMs to
// kLongestWatchMs. A page can take memory as fast as it is touched (2.6 GB/s on one core was
// measured here), so a page far below a 2 GB limit is looked at about twice a second, one
// near its limit every few milliseconds.
inline constexpr std::uint64_t kFastestGrowthKbPerSecond = 4 * 1024 * 1024;
inline constexpr unsigned kShortestWatchMs = 5;
inline constexpr unsigned kLongestWatchMs = 4000;
unsigned msToNextCheck(std::uint64_t limitKb, std::uint64_t highestKb,
                       std::uint64_t fastestGrowthKbPerSecond);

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

// Script dialogs (alert, confirm, prompt) of one page. A dialog that opens within a second of
// the one before it closing offers to block the page's further dialogs
// ("阻止此网页创建更多对话框"); once blocked, or while the user is leaving the page, they return at
// once until the next page. Times are monotonic microseconds.
class DialogThrottle {
 public:
  static constexpr std::int64_t kBurstUs = 1'000'000;
  enum class Answer { Show, ShowWithBlock, Refuse };

  // A dialog wants to open at now; after Show or ShowWithBlock it counts as open until closed().
  Answer open(std::int64_t nowUs);
  // The open dialog closed at now; block: the user ticked the block box.
  void closed(std::int64_t nowUs, bool block);
  // The user leaves the page: its further dialogs are refused.
  void refuseAll() { blocked_ = true; }
  // A new page: nothing of the last one counts.
  void newPage();
  // A dialog is open, or closed less than kBurstUs ago: the page may be caught in a loop of them.
  bool busy(std::int64_t nowUs) const;

 private:
  bool blocked_ = false;
  bool open_ = false;
  bool closedOnce_ = false;
  std::int64_t lastClosedUs_ = 0;
};

// text as a JavaScript string literal in double quotes, every character that is not plain
// printable ASCII escaped, so it cannot end the literal or the script.
std::string jsStringLiteral(std::string_view text);

}  // namespace zelmora::gtk::web
