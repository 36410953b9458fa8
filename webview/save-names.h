#pragma once
// The names a saved page is offered under.

#include <string>
#include <string_view>

namespace zelmora::webview {

// A file name to offer when saving a page: the title, else the last part of addressPath (the
// address's path, unescaped; empty when it has none), else "网页", without characters a file
// name cannot carry, at most 200 bytes of whole characters, ending in extension (".html").
std::string saveName(std::string_view title, std::string_view addressPath,
                     std::string_view extension);

// True when a file name asks for a web archive (".mht" or ".mhtml", any case).
bool wantsWebArchive(std::string_view fileName);

}  // namespace zelmora::webview
