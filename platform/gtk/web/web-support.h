#pragma once
// The parts of the web view that need no display: languages, shortcuts, error pages, names.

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

}  // namespace zelmora::gtk::web
