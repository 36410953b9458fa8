/*
 * Answers requests for exactly /player.js or /player.css from the session's page folder and gives
 * every other path a not-found.
 */
#include "platform/gtk/flash/page-files.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "flash/sandbox.h"
#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/responses.h"

namespace zelmora::gtk::flash {

using ::zelmora::flash::isInside;

void PageFiles::serve(const SchemeRequest& r) {
  WebKitURISchemeRequest* request = r.request;
  std::string_view name = r.path;
  static constexpr std::string_view kPageFiles[] = {"/player.js", "/player.css"};
  if (std::find(std::begin(kPageFiles), std::end(kPageFiles), name) == std::end(kPageFiles)) {
    finishNotFound(request);
    return;
  }
  // The containment check runs on the resolved path, so a name that leads out of the page folder
  // is not served.
  auto real = resolved(s_.pageDir + std::string(name));
  if (!real || !isInside(*real, s_.pageDir)) {
    finishNotFound(request);
    return;
  }
  finishFile(request, *real, nullptr);
}

}  // namespace zelmora::gtk::flash
