#pragma once
// Text put into the HTML pages the program makes (error pages, folder listings, the player's
// messages).

#include <string>
#include <string_view>

namespace zelmora::platform {

// text with & < > " ' written as entities, so it stays text in an element or a quoted attribute.
std::string escapeHtml(std::string_view text);

}  // namespace zelmora::platform
