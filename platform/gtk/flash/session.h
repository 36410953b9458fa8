#pragma once
// What the user's last navigation granted and what this start of the program has learned, as
// the scheme handlers, the fetcher, the prefetch and the navigation guard share it.

#include <libsoup/soup.h>

#include <string>

#include "platform/gtk/flash/flash-internal.h"
#include "platform/gtk/glib-handles.h"

namespace zelmora::gtk::flash {

struct Session {
  std::string ruffleDir;  // resolved folder of Ruffle's files
  std::string pageDir;    // resolved folder of the player page
  std::string embedScript;
  std::string keysScript;
  std::string resourceDir;
  bool registryLooked = false;
  Grant grant;           // what the user's last navigation allows
  std::string opened;    // the SWF the user last opened, named on its error page
  std::string stalled;   // the SWF whose player page stood still, until it is served again
  std::string expected;  // the program's own next navigation, until its policy decision
  FetchLimits limits = FetchLimits::fromEnvironment();
  GObjectPtr<SoupSession> soupSession;  // made with the limits; reset when they change
  std::string tooBig;                   // a movie this start refused for its size, comparable
  std::string stopped;  // a movie the user stopped, until the view's next load, comparable

  // The view shows the full-screen player of the SWF the grant names, from the given scheme,
  // at the host of the grant's store.
  bool showsGrantedPlayer(const std::string& view, const char* scheme) const;
  // "scheme://host" of the granted movie's player page.
  std::string playerOrigin(const char* scheme) const;
  // A movie that keeps to local files may not send anything out by opening an address.
  bool keptToFiles(const std::string& shown) const;
  // Once, when the program first shows a movie (its player page, or Ruffle asked for by a page
  // that embeds one): a page without Flash should not pay for the scan at its start.
  void lookAtMediaRegistry();
  // The fetcher's and the prefetch's session.
  SoupSession* soup();
};

}  // namespace zelmora::gtk::flash
