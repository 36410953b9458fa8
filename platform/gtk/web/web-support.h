#pragma once
// The parts of the web view that need no display: languages, shortcuts, error pages, names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "webview/error-page.h"
#include "webview/js-literal.h"
#include "webview/locale-tag.h"
#include "webview/save-names.h"
#include "webview/shortcut.h"

namespace zelmora::gtk::web {

// The address a Windows Internet Shortcut file holds (webview::shortcutAddress), its bytes read
// as UTF-8 when they are, else as GB18030.
std::optional<std::string> shortcutAddress(std::string_view fileBytes);

using platform::text::hasScheme;
using webview::ErrorPageActions;
using webview::errorPageHtml;
using webview::FailureText;
using webview::isShortcutUri;
using webview::jsStringLiteral;
using webview::languageTagFor;
using webview::leavesTheWeb;
using webview::localRedirectText;
using webview::wantsWebArchive;

// Why a load failed, in words for people: the heading and the sentence of our error page for
// an error of the engine, GIO or the network (its domain's name and code). Never the engine's
// own English text; an error not known here gets a general sentence.
FailureText loadFailureText(std::string_view domain, int code);

// True for an http or https address that names a port other than its scheme's own
// ("http://h:25/"): one the engine may refuse to load.
bool namesOtherPort(std::string_view uri);

// A file name to offer when saving a page: the title, else the last part of the address,
// else "网页", without characters a file name cannot carry, ending in extension (".html").
std::string suggestedFileName(std::string_view title, std::string_view uri,
                              std::string_view extension);

}  // namespace zelmora::gtk::web
