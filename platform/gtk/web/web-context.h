#pragma once
// The one web context both views share: ephemeral, with the locale's language, Flash
// installed, and every download asked for.

#include <webkit2/webkit2.h>

#include <memory>

#include "platform/gtk/glib-handles.h"
#include "platform/gtk/web/memory-watch.h"

namespace zelmora::gtk::web {

// What a view hears of the downloads its pages start.
class DownloadListener {
 public:
  // A load of this address became a download; false refuses it (it is cancelled before it
  // asks anything). programs: the program started it for the user (网页另存).
  virtual bool downloadStarted(const char* uri, bool programs) = 0;

 protected:
  ~DownloadListener() = default;
};

// Begins the check whether the engine's process sandbox can run here (its trial run of
// bubblewrap goes on in the background); the first context made takes its answer, so call it
// early, before GTK starts. Without it the context checks on the spot, as it does whenever it
// is made anew. False when the sandbox is already known to stay off; true when it may run.
bool startSandboxCheck();

// The LD_PRELOAD value for the web processes, where it adds to the one set before GTK started
// (which the network process, spawned with the first context, gets): put in place once that
// context exists, and only when LD_PRELOAD is set then.
void preloadWebProcesses(std::string value);

// Sets (or with nullptr removes) the listener of a view.
void setDownloadListener(WebKitWebView* view, DownloadListener* listener);

class SharedContext {
 public:
  SharedContext();
  ~SharedContext();
  SharedContext(const SharedContext&) = delete;
  SharedContext& operator=(const SharedContext&) = delete;

  WebKitWebContext* get() const { return context_.get(); }
  const MemoryWatch& memoryWatch() const { return memoryWatch_; }

  // The context while any view holds it; made anew after the last one let it go.
  static std::shared_ptr<SharedContext> instance();

 private:
  GObjectPtr<WebKitWebContext> context_;
  MemoryWatch memoryWatch_;
  gulong downloadStarted_ = 0;
};

}  // namespace zelmora::gtk::web
