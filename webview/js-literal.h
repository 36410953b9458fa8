#pragma once
// Texts of ours put into a page's script.

#include <string>
#include <string_view>

namespace zelmora::webview {

// text as a JavaScript string literal in double quotes, every character that is not plain
// printable ASCII escaped, so it cannot end the literal or the script.
std::string jsStringLiteral(std::string_view text);

}  // namespace zelmora::webview
