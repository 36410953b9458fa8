#pragma once
// Ruffle's own files (zelmora-ruffle://ruffle/…), to any page: its scripts, and its WebAssembly
// module inflated from the gzip copy it travels as.

#include <string>

#include "platform/gtk/flash/scheme-handler.h"
#include "platform/gtk/flash/session.h"

namespace zelmora::gtk::flash {

class RuffleFiles : public SchemeHandler {
 public:
  explicit RuffleFiles(Session& session) : s_(session) {}
  void serve(const SchemeRequest& request) override;

 private:
  // A module that travels only as its gzip copy (NAME.wasm.gz), inflated as it is read: for
  // Ruffle's own request (a page that embeds a movie, or a start that could not compile it
  // ahead).
  void serveInflated(WebKitURISchemeRequest* request, const std::string& name);

  Session& s_;
};

}  // namespace zelmora::gtk::flash
