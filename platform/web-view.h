#pragma once
// An embedded web view.

#include <string>

#include "platform/unit.h"

namespace zelmora::platform {

enum class BrowserCommand { Back, Forward, Home, Refresh, Stop, SaveAs };

class WebView : public Unit {
 public:
  // Starts loading the address and returns at once; failures show inside the view.
  // An address with a URL scheme goes as it is; anything else is a local path (see
  // platform/address.h): a folder or drive root shows as a browsable listing.
  virtual void navigate(const std::string& address) = 0;

  // Shows the program's own message page instead of loading anything: heading and text as
  // plain text (nothing in them is markup); currentAddress() then gives address.
  virtual void showMessage(const std::string& address, const std::string& heading,
                           const std::string& text) = 0;

  // The address the view now shows (top level), decoded for people:
  // "file:///opt/t/动画.swf", never "%E5…" and never an internal scheme.
  virtual std::string currentAddress() const = 0;

  // A command that cannot act at that moment does nothing.
  virtual void command(BrowserCommand command) = 0;

  // Raised each time the view has moved to a new address, when currentAddress() already
  // gives it. May come more than once per page.
  Event<void()> afterNavigation;
};

}  // namespace zelmora::platform
