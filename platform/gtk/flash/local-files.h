#pragma once
// The local files a movie reads: zelmora-flash://<store>/file/<path> for the full-screen player
// of the granted SWF within its sandbox, zelmora-flash://local/file/<path> for a SWF the local
// page the user opened embeds.

#include "platform/gtk/flash/scheme-handler.h"
#include "platform/gtk/flash/session.h"

namespace zelmora::gtk::flash {

class LocalFiles : public SchemeHandler {
 public:
  explicit LocalFiles(Session& session) : s_(session) {}
  // Navigations and frames carry no Origin, so who asks is told by the view: its own document
  // is never served as a file.
  void serve(const SchemeRequest& request) override;

 private:
  Session& s_;
};

}  // namespace zelmora::gtk::flash
