#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/player-page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "flash/movie-file.h"
#include "platform/address.h"
#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/renderer-choice.h"
#include "platform/gtk/flash/responses.h"
#include "platform/html.h"

namespace zelmora::gtk::flash {
namespace {

namespace rules = ::zelmora::flash;

// A local movie's tags, read whole from a regular file no bigger than the scan reads through.
MovieScan scanLocalMovie(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {MovieDrawing::Unknown, "the file cannot be read"};
  std::string data;
  struct stat info {};
  bool whole = false;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<std::uint64_t>(info.st_size) <= kMostScanned + 8) {
    data.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
      ssize_t n = read(fd, data.data() + got, data.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    whole = true;
  }
  close(fd);
  if (!whole) return {MovieDrawing::Unknown, "too big to read through"};
  return scanMovie(data);
}

}  // namespace

// The player page, for the SWF the grant names only. A local SWF the user opened that cannot
// be served gets the error page at once, so a missing tutorial file reads as such.
void PlayerPage::serve(const SchemeRequest& r) {
  WebKitURISchemeRequest* request = r.request;
  GUri* uri = r.uri;
  bool local = r.local;
  std::string swf = queryParam(uri, "swf");
  std::string scheme = schemeOf(swf);
  bool fits = local ? scheme == "file" : (scheme == "http" || scheme == "https");
  Sandbox sandbox = s_.grant.sandbox();
  bool granted =
      swf == s_.grant.swf() &&
      (local ? sandbox == Sandbox::LocalWithFilesystem || sandbox == Sandbox::LocalWithNetwork
             : sandbox == Sandbox::Remote) &&
      lower(g_uri_get_host(uri)) == storeHost(s_.grant);
  if (!granted) {
    g_debug("flash: refused the player for %s", swf.c_str());
    // What the user opened is named; what a page asked for is not.
    if (local && swf == s_.opened && isRegularFile(pathOfFileUri(swf)) &&
        !rules::hasSwfSignature(readHead(pathOfFileUri(swf), 3))) {
      finishText(request, 404, "text/html", errorPage("这个文件不是有效的 Flash 动画。", swf));
    } else if (!fits || !isSwfAddress(swf)) {
      finishText(
          request, 404, "text/html",
          errorPage("这不是一个 Flash 动画的地址。", swf == s_.opened ? swf : std::string()));
    } else {
      finishNotFound(request, swf == s_.opened ? swf : std::string());
    }
    return;
  }
  std::string page = readFile(s_.pageDir + "/player.html");
  if (page.empty()) {
    finishText(request, 500, "text/html", errorPage("播放器的文件不全。", swf));
    return;
  }
  std::string attributes = std::string(" data-gl=\"") + machineGl() + "\"";
  if (const std::string& renderer = forcedRenderer(); !renderer.empty()) {
    attributes += " data-renderer=\"" + renderer + "\"";
  }
  if (const std::string quality = playerQuality(); !quality.empty()) {
    attributes += " data-quality=\"" + quality + "\"";
  }
  if (auto html = page.find("<html"); html != std::string::npos) {
    page.insert(html + 5, attributes);
  }
  // The page script learns the sandbox from the page itself.
  auto head = page.find("<head>");
  if (head != std::string::npos) {
    page.insert(head + 6, std::string("<meta name=\"zelmora-sandbox\" content=\"") +
                              sandboxName(sandbox) + "\">");
    // The start before this one stood still: the page's script counts it as failed.
    if (s_.stalled == swf) page.insert(head + 6, "<meta name=\"zelmora-stalled\" content=\"1\">");
  }
  s_.stalled.clear();
  // The file's name under the loading text from the first paint on.
  constexpr std::string_view kName = "<span id=\"zelmora-flash-name\">";
  if (auto name = page.find(kName); name != std::string::npos) {
    std::string shown = platform::displayAddress(swf);
    page.insert(name + kName.size(), platform::escapeHtml(shown.substr(shown.rfind('/') + 1)));
  }
  std::string policy = playerPolicy(sandbox);
  finishText(request, 200, "text/html", page, nullptr, policy.c_str());
  // What the movie's drawing needs, for the debug log: a local movie is read now, an http one
  // while its page loads (and Ruffle then gets that copy).
  if (local) {
    logScan(scanLocalMovie(s_.grant.real()));
  } else {
    prefetcher_.start(swf, webkit_uri_scheme_request_get_web_view(request));
  }
}

}  // namespace zelmora::gtk::flash
