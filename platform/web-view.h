#pragma once
// An embedded web view.

#include <string>

#include "platform/unit.h"

namespace zelmora::platform {

enum class BrowserCommand { Back, Forward, Home, Refresh, Stop, SaveAs };

// Page zoom in percent: steps of ten between these bounds.
inline constexpr int kZoomStep = 10;
inline constexpr int kSmallestZoom = 30;
inline constexpr int kLargestZoom = 300;

// The zoom steps away from percent, kept within the bounds.
constexpr int steppedZoom(int percent, int steps) {
  const int next = percent + steps * kZoomStep;
  return next < kSmallestZoom ? kSmallestZoom : next > kLargestZoom ? kLargestZoom : next;
}

class WebView : public Unit {
 public:
  // Starts loading the address and returns at once; failures show inside the view.
  // An address with a URL scheme goes as it is; anything else is a local path (see
  // platform/address.h): a folder or drive root shows as a browsable listing.
  virtual void navigate(const std::string& address) = 0;

  // A head start for a navigate(address) that follows before the main loop runs again (the
  // start page, asked for while the rest of the window is still being built): the view may
  // start loading address at once. Nothing is raised for it before that navigate, which then
  // goes on with the load under way; any other call first makes it an ordinary load.
  virtual void preload(const std::string& address) = 0;

  // Shows the program's own message page instead of loading anything: heading and text as
  // plain text (nothing in them is markup); currentAddress() then gives address.
  virtual void showMessage(const std::string& address, const std::string& heading,
                           const std::string& text) = 0;

  // The address the view now shows (top level), decoded for people:
  // "file:///opt/t/动画.swf", never "%E5…" and never an internal scheme.
  virtual std::string currentAddress() const = 0;

  // A command that cannot act at that moment does nothing.
  virtual void command(BrowserCommand command) = 0;

  // Whether the keyboard focus is in the view (in its page, a movie or its find bar).
  virtual bool hasFocus() const = 0;
  // Gives the keyboard focus to the page.
  virtual void focus() = 0;

  // Whether the view's own history has a page before (after) the one it shows.
  virtual bool canGoBack() const = 0;
  virtual bool canGoForward() const = 0;

  // The page zoom in percent (100 at first); kept for the view across pages until exit.
  // Ctrl with the wheel over the view steps it by itself.
  virtual int zoom() const = 0;
  virtual void setZoom(int percent) = 0;

  // Shows the view's find bar, which lies over the page without moving it, with the focus in
  // its text selected; typing there finds in the page.
  virtual void showFindBar() = 0;

  // Raised each time the view has moved to a new address, when currentAddress() already
  // gives it. May come more than once per page.
  Event<void()> afterNavigation;
  // Raised each time canGoBack() or canGoForward() may have changed.
  Event<void()> historyChanged;
};

}  // namespace zelmora::platform
