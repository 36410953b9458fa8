#pragma once
// One request to an internal scheme, and what answers it: each part the schemes serve (the
// player page, the movie's local files, Ruffle's files, the page's own files, the fetcher) is
// one handler, and the broker routes each request to one of them.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace zelmora::gtk::flash {

struct SchemeRequest {
  WebKitURISchemeRequest* request;
  std::string address;    // the whole address asked for
  GUri* uri;              // parsed as written (escapes kept)
  std::string host;       // never empty
  std::string_view path;  // escaped, as written
  bool local;             // the local scheme, else the public one
};

class SchemeHandler {
 public:
  virtual ~SchemeHandler() = default;
  // Answers the request: with what it asked for, or with an error page.
  virtual void serve(const SchemeRequest& request) = 0;
};

}  // namespace zelmora::gtk::flash
