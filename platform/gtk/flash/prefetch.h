#pragma once
// An http movie read while its player page loads: its scan reaches the debug log, and Ruffle's
// own request for it gets what was read, then the rest of the download, through the fetcher.

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "flash/movie-scan.h"
#include "platform/gtk/flash/fetcher.h"
#include "platform/gtk/flash/session.h"
#include "platform/gtk/glib-handles.h"

namespace zelmora::gtk::flash {

using ::zelmora::flash::MovieDrawing;
using ::zelmora::flash::MovieScan;

// What a movie's drawing needs, for the debug log.
void logScan(const MovieScan& scan);

class Prefetcher {
 public:
  Prefetcher(Session& session, Fetcher& fetcher);
  ~Prefetcher();
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;

  // Reads the http movie swf for the player page of view, instead of any movie read before.
  void start(const std::string& swf, WebKitWebView* view);
  // Ruffle's request for the movie being read: true when it is taken care of.
  bool answer(WebKitURISchemeRequest* request, const std::string& target);
  // Stops reading; Ruffle's request, when it waits for the read, gets a 404.
  void drop();
  // The view whose movie is being read, and the movie; null and empty when none is.
  WebKitWebView* view() const;
  const std::string& swf() const;

 private:
  // At most this much is read before the movie plays; a bigger movie is not scanned, and what
  // was read goes to Ruffle ahead of the rest of the download.
  static constexpr std::size_t kMostPrefetched = std::size_t{16} << 20;

  struct Prefetch {
    std::string swf;
    std::string target;  // after the redirects followed
    int hops = 0;
    WebKitWebView* view = nullptr;  // compared only
    GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
    GObjectPtr<SoupMessage> message;
    GObjectPtr<GInputStream> body;
    guint status = 0;
    std::string type;
    gint64 length = -1;
    std::string data;
    bool reading = false;  // a read is under way
    bool ended = false;    // data is the whole movie
    bool full = false;     // data is as much as is read ahead; the body goes on
    bool failed = false;   // nothing Ruffle could use: it fetches the movie itself
    bool told = false;     // the debug log has what the movie's drawing needs
    GObjectPtr<WebKitURISchemeRequest> ruffle;  // Ruffle's request, waiting for the read
  };
  using PrefetchRef = std::shared_ptr<Prefetch>;

  void send(const PrefetchRef& p);
  static void onAnswered(GObject* source, GAsyncResult* result, gpointer data);
  void answered(const PrefetchRef& p, GObjectPtr<GInputStream> body);
  std::size_t mostPrefetched() const;
  void readOn(const PrefetchRef& p);
  static void onRead(GObject* source, GAsyncResult* result, gpointer data);
  void read(const PrefetchRef& p, GBytes* bytes);
  void fail(const PrefetchRef& p, const std::string& why);
  // The movie was read (or could not be): the log has its drawing, and Ruffle's request, if it
  // came, is answered.
  void settle(const PrefetchRef& p, const MovieScan& scan);
  // Once a start: the whole movie's scan, or why there is none.
  static void tellScan(Prefetch& p, const MovieScan& scan);
  // Ruffle gets what was read and then the rest of the download, through the fetcher's cap.
  void handOver(const PrefetchRef& p);

  Session& s_;
  Fetcher& fetcher_;
  PrefetchRef current_;  // the http movie being read while its page loads
};

}  // namespace zelmora::gtk::flash
