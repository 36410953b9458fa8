#pragma once
// The parts of the web view that need no display: languages, shortcuts, error pages, names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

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

using platform::text::hasScheme;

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

// True for an http or https address that names a port other than its scheme's own
// ("http://h:25/"): one the engine may refuse to load.
bool namesOtherPort(std::string_view uri);

// A file name to offer when saving a page: the title, else the last part of the address,
// else "网页", without characters a file name cannot carry, ending in extension (".html").
std::string suggestedFileName(std::string_view title, std::string_view uri,
                              std::string_view extension);

// True when a file name asks for a web archive (".mht" or ".mhtml", any case).
bool wantsWebArchive(std::string_view fileName);

// text as a JavaScript string literal in double quotes, every character that is not plain
// printable ASCII escaped, so it cannot end the literal or the script.
std::string jsStringLiteral(std::string_view text);

}  // namespace zelmora::gtk::web
