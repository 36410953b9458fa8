#pragma once
// The web player's fetcher: zelmora-ruffle://<store>/get/http/host:port/path?query fetches
// http://host:port/path?query for the player page of the granted http SWF only (Ruffle reads a
// SWF with fetch(), and most servers send no CORS headers). Only that SWF's server is reached,
// redirects included, the way Flash kept a movie to its site; each download is capped, cut off
// with its page, and given out no faster than the page reads it.

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <list>
#include <memory>
#include <string>

#include "platform/gtk/flash/capped-stream.h"
#include "platform/gtk/flash/scheme-handler.h"
#include "platform/gtk/flash/session.h"
#include "platform/gtk/glib-handles.h"

namespace zelmora::gtk::flash {

class Prefetcher;
struct ProxyCall;

// At most so many redirects are followed, by the fetcher and the prefetch alike.
inline constexpr int kMostRedirects = 5;

class Fetcher : public SchemeHandler {
 public:
  explicit Fetcher(Session& session);
  ~Fetcher() override;
  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;

  // The movie being read ahead answers Ruffle's request for it first.
  void setPrefetcher(Prefetcher* prefetcher) { prefetcher_ = prefetcher; }
  // Listens for the view's player page saying how far it has read each download.
  void watch(WebKitWebView* view);

  void serve(const SchemeRequest& request) override;
  // Fetches target for request (method GET or HEAD), the fetcher's own way.
  void fetch(GObjectPtr<WebKitURISchemeRequest> request, const std::string& method,
             const std::string& target);
  // Answers request with body, a response already begun (its status, type and length), through
  // the cap; prefix, what was read of body already, comes first and counts towards the limit.
  // The download is asked's and ends with cancellable.
  void answerWith(WebKitURISchemeRequest* request, GCancellable* cancellable,
                  const std::string& asked, GInputStream* body, std::string prefix, int status,
                  const char* type, gint64 length);
  // Every download the view's last page started ends with that page.
  void cancelDownloads(WebKitWebView* view);

 private:
  struct Download {
    WebKitWebView* view;  // compared only, never used
    GCancellable* cancellable;
    std::string asked;        // the address asked for
    std::string readId = {};  // the player page's name for it
    std::shared_ptr<Pace> pace = {};
  };

  void send(std::unique_ptr<ProxyCall> call);
  static void onSent(GObject* source, GAsyncResult* result, gpointer data);
  void sent(SoupSession* session, GAsyncResult* result, std::unique_ptr<ProxyCall> call);
  static void onStreamGone(GCancellable* cancellable);
  // The player page names each download it reads (player.js) and says how far it has read it:
  // the stream then keeps only so far ahead of it.
  void paceByPage(WebKitURISchemeRequest* request, GCancellable* cancellable, GInputStream* capped);
  static void onPageRead(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data);
  // A download went over the limit: its address is not fetched again in this start.
  static void onOverLimit(GCancellable* cancellable);
  void forget(GCancellable* cancellable);

  Session& s_;
  Prefetcher* prefetcher_ = nullptr;
  std::list<Download> downloads_;
};

}  // namespace zelmora::gtk::flash
