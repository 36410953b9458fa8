#pragma once
// The pages of our own that say why an address could not be shown.

#include <string>
#include <string_view>

namespace zelmora::webview {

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

// What an error page says: its heading and its sentence.
struct FailureText {
  std::string heading;
  std::string detail;
};

// Why a load failed, as far as our error page tells it apart.
enum class LoadFailure {
  FileMissing,
  FileUnreadable,
  ConnectionRefused,
  TimedOut,
  NoNetwork,
  SiteUnknown,
  NoSecureConnection,
  AddressNotShown,  // neither a web page nor a local file
  RestrictedPort,
  Other,
};

// What our error page says of a failure, in words for people: never the engine's own English.
FailureText failureText(LoadFailure failure);

// The page for a site whose answer sent the view on to a local file or one of the program's
// own addresses, which a page from the network may not open.
FailureText localRedirectText();

// True when a redirect from a page of the network to uri would leave the web (anything but
// http and https).
bool leavesTheWeb(std::string_view uri);

}  // namespace zelmora::webview
