#pragma once
// The player page's script and style sheet (player.js, player.css), at any host of either
// scheme; nothing else of its folder.

#include "platform/gtk/flash/scheme-handler.h"
#include "platform/gtk/flash/session.h"

namespace zelmora::gtk::flash {

class PageFiles : public SchemeHandler {
 public:
  explicit PageFiles(Session& session) : s_(session) {}
  void serve(const SchemeRequest& request) override;

 private:
  Session& s_;
};

}  // namespace zelmora::gtk::flash
