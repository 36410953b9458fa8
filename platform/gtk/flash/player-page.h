#pragma once
// The full-screen player page: served for the movie the user's last navigation granted only,
// with the machine's GL, the renderer and quality, the sandbox and its policy written into it.

#include "platform/gtk/flash/prefetch.h"
#include "platform/gtk/flash/scheme-handler.h"
#include "platform/gtk/flash/session.h"

namespace zelmora::gtk::flash {

class PlayerPage : public SchemeHandler {
 public:
  PlayerPage(Session& session, Prefetcher& prefetcher) : s_(session), prefetcher_(prefetcher) {}
  // /player.html?swf=… of either scheme. A local SWF the user opened that cannot be served gets
  // the error page at once, so a missing tutorial file reads as such; an http one is read
  // ahead while the page loads.
  void serve(const SchemeRequest& request) override;

 private:
  Session& s_;
  Prefetcher& prefetcher_;
};

}  // namespace zelmora::gtk::flash
