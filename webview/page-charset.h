#pragma once
// The charset a page is read in when it declares none (no byte order mark, no meta, no
// charset from its server).

#include <cstddef>
#include <string_view>

namespace zelmora::webview {

// How much of a page's start decides.
inline constexpr std::size_t kCharsetSniffBytes = 64 * 1024;

// Pages made on Chinese Windows are GBK, as its browsers read them; a page whose start is
// well-formed UTF-8 with something beyond ASCII was written by a modern editor: "UTF-8".
// Anything else, plain ASCII included, "GBK". head is the page's first bytes; whole says it is
// the entire page, else a character cut at its end counts as well-formed.
const char* undeclaredCharset(std::string_view head, bool whole);

}  // namespace zelmora::webview
