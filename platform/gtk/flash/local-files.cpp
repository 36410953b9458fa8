#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/local-files.h"

#include <optional>

#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/responses.h"

namespace zelmora::gtk::flash {

// A local file: to the full-screen player of the granted SWF within its sandbox, or a SWF to
// the local page the user opened. Navigations and frames carry no Origin, so who asks is told
// by the view: its own document is never served as a file.
void LocalFiles::serve(const SchemeRequest& r) {
  WebKitURISchemeRequest* request = r.request;
  const std::string& address = r.address;
  const std::string& host = r.host;
  std::string_view encodedPath = r.path.substr(kFilePrefix.size() - 1);
  std::string path = unescape(encodedPath);
  std::string origin = requestOrigin(request);
  std::string view = viewUri(request);
  std::string own = s_.playerOrigin(kLocalScheme);
  bool player = s_.showsGrantedPlayer(view, kLocalScheme) && address != view &&
                host == storeHost(s_.grant) && (origin.empty() || origin == own);
  bool pageOrigin = origin.empty() || origin == "null" || origin == "file://";
  bool embed = !player && host == kLocalHost && pageOrigin && schemeOf(view) == "file";
  bool allowed =
      player ? s_.grant.playerMayRead(path) : embed && pageMayEmbed(s_.grant, view, path);
  auto real = allowed ? s_.grant.onDisk(path) : std::nullopt;
  // A page gets movies only; a player its movie as a movie, and files of its folder as data.
  bool asMovie = embed || (real && *real == s_.grant.real());
  if (!real) {
    g_debug("flash: refused %s (origin \"%s\", view %s)", path.c_str(), origin.c_str(),
            view.c_str());
    finishNotFound(request);
    return;
  }
  finishCheckedFile(request, *real, asMovie, origin.empty() ? nullptr : origin.c_str());
}

}  // namespace zelmora::gtk::flash
