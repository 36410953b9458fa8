// Downloads one http movie at a time ahead of Ruffle's request for it, scans it if it was read to
// the end, then passes on the bytes and the still open stream. start leads through send and
// answered into a loop of readOn and read that ends in settle or handOver. answer may come in
// while this runs and leaves its request in the shared Prefetch until the read under way is over.
// current_ says which download counts: a callback that holds a different one returns without
// acting.
#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/prefetch.h"

#include <algorithm>
#include <utility>

#include "platform/gtk/flash/addresses.h"
#include "platform/gtk/flash/responses.h"

namespace zelmora::gtk::flash {
namespace {

// The one prefetch, for the answers of its reads.
Prefetcher* prefetcher = nullptr;

// The size of one read and the slack in the reserved buffer: the limit is tested after a chunk is
// appended, so data can pass it by up to this much. A movie announced as 1 MiB, under a higher
// limit, reserves 1,048,576 + 65,536 = 1,114,112 bytes.
constexpr gsize kReadAhead = 64 * 1024;

}  // namespace

void logScan(const MovieScan& scan) {
  g_debug("flash: the movie's drawing: %s (%s)", movieDrawingName(scan.drawing),
          scan.reason.c_str());
}

Prefetcher::Prefetcher(Session& session, Fetcher& fetcher) : s_(session), fetcher_(fetcher) {
  prefetcher = this;
}

Prefetcher::~Prefetcher() {
  if (prefetcher == this) prefetcher = nullptr;
}

WebKitWebView* Prefetcher::view() const { return current_ ? current_->view : nullptr; }

const std::string& Prefetcher::swf() const {
  // The result is a reference, so the empty answer needs a string that outlives the call.
  static const std::string kNone;
  return current_ ? current_->swf : kNone;
}

void Prefetcher::start(const std::string& swf, WebKitWebView* view) {
  drop();
  auto p = std::make_shared<Prefetch>();
  p->swf = p->target = swf;
  p->view = view;
  current_ = p;
  send(p);
}

void Prefetcher::send(const PrefetchRef& p) {
  SoupMessage* message = soup_message_new("GET", p->target.c_str());
  if (!message) return fail(p, "not an address the fetcher takes");
  // With libsoup's own redirects off, each new address comes back to answered and passes mayFetch
  // before anything is sent there.
  soup_message_add_flags(message, SOUP_MESSAGE_NO_REDIRECT);
  p->message.reset(message);
  g_debug("flash: reading ahead %s", p->target.c_str());
  soup_session_send_async(s_.soup(), message, G_PRIORITY_DEFAULT, p->cancellable.get(),
                          &Prefetcher::onAnswered, new PrefetchRef(p));
}

// The heap-made reference kept the Prefetch alive during the request and is freed here on every
// path. The error's text is dropped: a null body alone tells answered of the failure.
void Prefetcher::onAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  PrefetchRef p = std::move(*static_cast<PrefetchRef*>(data));
  delete static_cast<PrefetchRef*>(data);
  GError* error = nullptr;
  GObjectPtr<GInputStream> body(soup_session_send_finish(SOUP_SESSION(source), result, &error));
  g_clear_error(&error);
  if (prefetcher->current_ != p) return;
  prefetcher->answered(p, std::move(body));
}

void Prefetcher::answered(const PrefetchRef& p, GObjectPtr<GInputStream> body) {
  if (!body) return fail(p, "it could not be fetched");
  guint status = soup_message_get_status(p->message.get());
  SoupMessageHeaders* headers = soup_message_get_response_headers(p->message.get());
  if (SOUP_STATUS_IS_REDIRECTION(status)) {
    // The same rule as the fetcher's: only to the movie's own server.
    const char* location = soup_message_headers_get_one(headers, "Location");
    // A relative Location counts from the latest target, not the first address: b.swf answered for
    // /a/m.swf becomes /a/b.swf. A missing or unusable one leaves next null and fails below.
    GCharPtr next(
        location ? g_uri_resolve_relative(p->target.c_str(), location, G_URI_FLAGS_ENCODED, nullptr)
                 : nullptr);
    if (!next || p->hops >= kMostRedirects || !mayFetch(s_.grant, next.get())) {
      return fail(p, "it was sent elsewhere");
    }
    p->target = next.get();
    ++p->hops;
    return send(p);
  }
  if (status != SOUP_STATUS_OK) {
    return fail(p, "the server answered " + std::to_string(status));
  }
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  p->type = type ? type : "application/octet-stream";
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
    p->length = soup_message_headers_get_content_length(headers);
  }
  if (p->length > s_.limits.maxBytes) {
    // Noted before fail, so that handOver answers a waiting request as too big instead of having
    // the fetcher load the movie again.
    s_.tooBig = comparable(p->swf);
    return fail(p, "too big");
  }
  p->status = status;
  p->body = std::move(body);
  // Reserved, not touched: no copying as it grows.
  p->data.reserve(
      std::min<std::size_t>(p->length >= 0 ? static_cast<std::size_t>(p->length) : kMostPrefetched,
                            mostPrefetched()) +
      kReadAhead);
  readOn(p);
}

// The smaller of the fixed 16 MiB and the session's limit: with maxBytes at 5 MiB, reading ahead
// stops once data passes 5 MiB.
std::size_t Prefetcher::mostPrefetched() const {
  return std::min<std::size_t>(kMostPrefetched, static_cast<std::size_t>(s_.limits.maxBytes));
}

void Prefetcher::readOn(const PrefetchRef& p) {
  // A GInputStream takes one operation at a time, so answer must not hand the body over while this
  // is set.
  p->reading = true;
  g_input_stream_read_bytes_async(p->body.get(), kReadAhead, G_PRIORITY_DEFAULT,
                                  p->cancellable.get(), &Prefetcher::onRead, new PrefetchRef(p));
}

void Prefetcher::onRead(GObject* source, GAsyncResult* result, gpointer data) {
  PrefetchRef p = std::move(*static_cast<PrefetchRef*>(data));
  delete static_cast<PrefetchRef*>(data);
  GError* error = nullptr;
  GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  g_clear_error(&error);
  p->reading = false;
  if (prefetcher->current_ != p) {
    if (bytes) g_bytes_unref(bytes);
    return;
  }
  prefetcher->read(p, bytes);
}

void Prefetcher::read(const PrefetchRef& p, GBytes* bytes) {
  if (!bytes) return fail(p, "its download broke off");
  gsize size = 0;
  auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  p->data.append(chunk ? chunk : "", size);
  g_bytes_unref(bytes);
  // An empty chunk is the end of the stream, the one case where data is complete and can be
  // scanned. A waiting request is looked at last because settle already hands over in the first
  // two cases.
  if (size == 0) {
    p->ended = true;
    settle(p, scanMovie(p->data));
  } else if (p->data.size() > mostPrefetched()) {
    p->full = true;
    settle(p, {MovieDrawing::Unknown, "too big to read before it plays"});
  } else if (p->ruffle) {
    handOver(p);
  } else {
    readOn(p);
  }
}

void Prefetcher::fail(const PrefetchRef& p, const std::string& why) {
  p->failed = true;
  settle(p, {MovieDrawing::Unknown, why});
}

void Prefetcher::settle(const PrefetchRef& p, const MovieScan& scan) {
  tellScan(*p, scan);
  if (p->ruffle) handOver(p);
}

void Prefetcher::tellScan(Prefetch& p, const MovieScan& scan) {
  // exchange returns the old flag, so the first outcome is logged and later ones are ignored.
  if (!std::exchange(p.told, true)) logScan(scan);
}

// Ruffle's request for the movie the program is reading: true when it is taken care of.
bool Prefetcher::answer(WebKitURISchemeRequest* request, const std::string& target) {
  PrefetchRef p = current_;
  if (!p || p->ruffle || comparable(target) != comparable(p->swf)) return false;
  // A failed download stays in current_ until it is asked for; false then leaves the request to
  // the caller.
  if (p->failed) {
    drop();
    return false;
  }
  // The request is answered after this function returns, so it needs a reference of its own.
  p->ruffle.reset(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
  // The rest goes straight on to Ruffle, unscanned.
  tellScan(*p, {MovieDrawing::Unknown, "not read before Ruffle asked"});
  // True once the read loop has stopped at the end or the limit. Otherwise the request waits, and
  // read or settle hands it over.
  if (!p->reading && (p->ended || p->full || p->body)) handOver(p);
  return true;
}

void Prefetcher::handOver(const PrefetchRef& p) {
  // Cleared first, so the movie is handed over once; p stays valid because the callers hold their
  // own reference.
  current_.reset();
  GObjectPtr<WebKitURISchemeRequest> request = std::move(p->ruffle);
  if (!s_.tooBig.empty() && comparable(p->swf) == s_.tooBig) {
    finishTooBig(request.get(), p->swf);
    return;
  }
  if (p->failed || !p->body) {
    // The fetcher's own way, with its own answer for what went wrong.
    fetcher_.fetch(std::move(request), "GET", p->swf);
    return;
  }
  g_debug("flash: %s goes to Ruffle from what was read ahead (%zu bytes)", p->swf.c_str(),
          p->data.size());
  fetcher_.answerWith(request.get(), p->cancellable.get(), p->swf, p->body.get(),
                      std::move(p->data), static_cast<int>(p->status), p->type.c_str(), p->length);
}

void Prefetcher::drop() {
  // Emptying current_ before the cancel makes the callback of the cancelled operation return
  // early.
  PrefetchRef p = std::move(current_);
  if (!p) return;
  g_cancellable_cancel(p->cancellable.get());
  tellScan(*p, {MovieDrawing::Unknown, "no longer wanted"});
  if (p->ruffle) finishNotFound(p->ruffle.get());
}

}  // namespace zelmora::gtk::flash
