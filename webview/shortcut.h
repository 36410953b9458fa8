#pragma once
// Windows Internet Shortcuts (.url files): the address one holds, and which addresses name one.

#include <optional>
#include <string>
#include <string_view>

namespace zelmora::webview {

// The address an Internet Shortcut holds: [InternetShortcut] URL=…, group and key names in any
// case, the first such key whose value is an http, https, ftp or file address with more than
// its scheme. text is the file as UTF-8 (the caller decodes it), a byte-order mark, CRs and NULs
// ignored. A file with a line that is neither a group, a key, a blank nor a '#' comment, or a
// key before any group, is no shortcut at all: nullopt, as for a file without such an address.
std::optional<std::string> shortcutAddress(std::string_view text);

// True when a file:// URI's path ends in ".url" in any case (query and fragment ignored).
bool isShortcutUri(std::string_view uri);

}  // namespace zelmora::webview
