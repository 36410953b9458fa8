#pragma once
// The language pages are told the user reads.

#include <string>
#include <string_view>

namespace zelmora::webview {

// The BCP 47 tag pages should see for a POSIX locale name, looked up the way gettext does
// (LC_ALL, then LC_MESSAGES, then LANG, the first that is set and not empty):
// "zh_CN.UTF-8" → "zh-CN", "sr_RS@latin" → "sr-RS"; C, POSIX, empty or unparsable → "en-US".
std::string languageTagFor(std::string_view lcAll, std::string_view lcMessages,
                           std::string_view lang);

}  // namespace zelmora::webview
