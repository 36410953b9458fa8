#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/flash/capped-stream.h"

#include <algorithm>
#include <utility>

#include "platform/gtk/flash/flash-internal.h"

namespace zelmora::gtk::flash {
namespace {

// The engine reads a stream as fast as it can and queues what it read for the web process,
// however slowly that takes it in: a fast server then piled hundreds of MB up in the program,
// and a new address waited behind them. So no more than this is given out ahead of what the
// player page has read.
constexpr std::int64_t kPaceWindow = std::int64_t{8} << 20;
constexpr guint kPaceLookMs = 20;

struct CappedStream {
  GInputStream parent;
  GInputStream* base;
  GCancellable* cancellable;  // the download's: a new navigation cancels it
  std::int64_t left;
  void (*finished)(GCancellable*);
  void (*overflowed)(GCancellable*);  // told once the download went over the limit
  std::string* prefix;  // bytes already read from base by the program, given out first
  std::size_t prefixAt;
  std::shared_ptr<Pace>* pace;  // null: given out as fast as it is read
  std::int64_t given;
  // A read waiting for the page to catch up.
  GTask* parked;
  void* parkedBuffer;
  gsize parkedCount;
  int parkedPriority;
  guint parkedLook;
  gulong onCancel;
};
struct CappedStreamClass {
  GInputStreamClass parent;
};

G_DEFINE_TYPE(CappedStream, capped_stream, G_TYPE_INPUT_STREAM)

#define CAPPED(o) (reinterpret_cast<CappedStream*>(o))

GError* tooLarge() {
  return g_error_new_literal(G_IO_ERROR, G_IO_ERROR_MESSAGE_TOO_LARGE,
                             "the file is larger than the limit");
}

// What is left of the prefix into buffer; 0 once it is all given out.
gsize takePrefix(CappedStream* self, void* buffer, gsize count) {
  if (!self->prefix || self->prefixAt >= self->prefix->size()) return 0;
  gsize n = std::min<gsize>(count, self->prefix->size() - self->prefixAt);
  std::copy_n(self->prefix->data() + self->prefixAt, n, static_cast<char*>(buffer));
  self->prefixAt += n;
  self->given += static_cast<std::int64_t>(n);
  // Given out whole: the engine holds it now, the program need not as well.
  if (self->prefixAt >= self->prefix->size()) std::string().swap(*self->prefix);
  return n;
}

// The download went over the limit: it ends, and whoever listens learns it once.
void overLimit(CappedStream* self) {
  g_debug("flash: a download went over the limit and was stopped");
  g_cancellable_cancel(self->cancellable);
  if (auto told = std::exchange(self->overflowed, nullptr)) told(self->cancellable);
}

gssize capped_read(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
  CappedStream* self = CAPPED(stream);
  if (self->left < 0) {
    g_propagate_error(error, tooLarge());
    return -1;
  }
  if (gsize n = takePrefix(self, buffer, count)) return static_cast<gssize>(n);
  gssize n = g_input_stream_read(self->base, buffer, count, self->cancellable, error);
  if (n > 0) self->left -= n;
  if (self->left < 0) {
    overLimit(self);
    g_propagate_error(error, tooLarge());
    return -1;
  }
  return n;
}

struct CappedRead {
  GTask* task;
  GCancellable* outer;
  gulong handler;
};

void cancelDownload(GCancellable*, gpointer download) {
  g_cancellable_cancel(G_CANCELLABLE(download));
}

void onCappedRead(GObject* base, GAsyncResult* result, gpointer data) {
  auto* read = static_cast<CappedRead*>(data);
  GTask* task = read->task;
  if (read->outer) g_cancellable_disconnect(read->outer, read->handler);
  g_clear_object(&read->outer);
  delete read;
  CappedStream* self = CAPPED(g_task_get_source_object(task));
  GError* error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(base), result, &error);
  if (n > 0) self->left -= n;
  if (n > 0) self->given += n;
  if (n < 0) {
    g_task_return_error(task, error);
  } else if (self->left < 0) {
    overLimit(self);
    g_task_return_error(task, tooLarge());
  } else {
    g_task_return_int(task, n);
  }
  g_object_unref(task);
}

bool mustWait(CappedStream* self) {
  return self->pace && *self->pace && self->given - (*self->pace)->read > kPaceWindow;
}

void readOn(CappedStream* self, GTask* task, void* buffer, gsize count, int priority);

// Until the page has caught up, or the read or the download is given up.
gboolean onParkedLook(gpointer data) {
  auto* self = static_cast<CappedStream*>(data);
  GTask* task = self->parked;
  GCancellable* outer = g_task_get_cancellable(task);
  bool cancelled =
      g_cancellable_is_cancelled(self->cancellable) || (outer && g_cancellable_is_cancelled(outer));
  if (!cancelled && mustWait(self)) return G_SOURCE_CONTINUE;
  self->parked = nullptr;
  self->parkedLook = 0;
  if (cancelled) {
    g_cancellable_cancel(self->cancellable);
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the download was left");
    g_object_unref(task);
  } else {
    readOn(self, task, self->parkedBuffer, self->parkedCount, self->parkedPriority);
  }
  return G_SOURCE_REMOVE;
}

void capped_read_async(GInputStream* stream, void* buffer, gsize count, int priority,
                       GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  CappedStream* self = CAPPED(stream);
  GTask* task = g_task_new(stream, cancellable, callback, data);
  if (self->left < 0) {
    g_task_return_error(task, tooLarge());
    g_object_unref(task);
    return;
  }
  if (mustWait(self) && !self->parked) {
    // The task holds the stream until the look has given it back.
    self->parked = task;
    self->parkedBuffer = buffer;
    self->parkedCount = count;
    self->parkedPriority = priority;
    self->parkedLook = g_timeout_add(kPaceLookMs, onParkedLook, self);
    return;
  }
  readOn(self, task, buffer, count, priority);
}

void readOn(CappedStream* self, GTask* task, void* buffer, gsize count, int priority) {
  GCancellable* cancellable = g_task_get_cancellable(task);
  // Its connection may be closed already (onDownloadCancelled): the read ends as cancelled.
  if (g_cancellable_is_cancelled(self->cancellable)) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the download was left");
    g_object_unref(task);
    return;
  }
  if (gsize n = takePrefix(self, buffer, count)) {
    g_task_return_int(task, static_cast<gssize>(n));
    g_object_unref(task);
    return;
  }
  // One byte more than is left, so a file of exactly the limit still ends normally.
  gsize most =
      static_cast<gsize>(std::min<std::int64_t>(static_cast<std::int64_t>(count), self->left + 1));
  auto* read =
      new CappedRead{task, cancellable ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr, 0};
  if (cancellable) {
    read->handler = g_cancellable_connect(cancellable, G_CALLBACK(cancelDownload),
                                          g_object_ref(self->cancellable), g_object_unref);
  }
  g_input_stream_read_async(self->base, buffer, std::max<gsize>(most, 1), priority,
                            self->cancellable, onCappedRead, read);
}

gssize capped_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

gboolean capped_close(GInputStream* stream, GCancellable*, GError** error) {
  return g_input_stream_close(CAPPED(stream)->base, nullptr, error);
}

void onBaseClosed(GObject* base, GAsyncResult* result, gpointer data) {
  GTask* task = G_TASK(data);
  GError* error = nullptr;
  if (g_input_stream_close_finish(G_INPUT_STREAM(base), result, &error)) {
    g_task_return_boolean(task, TRUE);
  } else {
    g_task_return_error(task, error);
  }
  g_object_unref(task);
}

void capped_close_async(GInputStream* stream, int priority, GCancellable* cancellable,
                        GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(stream, cancellable, callback, data);
  g_input_stream_close_async(CAPPED(stream)->base, priority, nullptr, onBaseClosed, task);
}

gboolean capped_close_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_boolean(G_TASK(result), error);
}

void capped_stream_finalize(GObject* object) {
  CappedStream* self = CAPPED(object);
  g_cancellable_disconnect(self->cancellable, self->onCancel);
  // The download is over once its stream goes: the connection closes with it.
  g_cancellable_cancel(self->cancellable);
  if (self->finished) self->finished(self->cancellable);
  g_object_unref(self->base);
  g_object_unref(self->cancellable);
  delete self->prefix;
  delete self->pace;
  G_OBJECT_CLASS(capped_stream_parent_class)->finalize(object);
}

void capped_stream_class_init(CappedStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = capped_stream_finalize;
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
  stream->read_fn = capped_read;
  stream->read_async = capped_read_async;
  stream->read_finish = capped_read_finish;
  stream->close_fn = capped_close;
  stream->close_async = capped_close_async;
  stream->close_finish = capped_close_finish;
}

void capped_stream_init(CappedStream*) {}

// A download given up ends its connection now, also while no read of it is under way (one
// waiting for the page to catch up has none).
void onDownloadCancelled(GCancellable*, gpointer data) {
  GInputStream* base = CAPPED(data)->base;
  if (!g_input_stream_has_pending(base) && !g_input_stream_is_closed(base))
    g_input_stream_close_async(base, G_PRIORITY_DEFAULT, nullptr, nullptr, nullptr);
}

}  // namespace

GInputStream* cappedStreamNew(GInputStream* base, GCancellable* cancellable, std::int64_t most,
                              void (*finished)(GCancellable*), std::string prefix,
                              void (*overflowed)(GCancellable*)) {
  auto* self = CAPPED(g_object_new(capped_stream_get_type(), nullptr));
  self->base = G_INPUT_STREAM(g_object_ref(base));
  self->cancellable = G_CANCELLABLE(g_object_ref(cancellable));
  self->left = most - static_cast<std::int64_t>(prefix.size());
  self->finished = finished;
  self->overflowed = overflowed;
  self->prefix = new std::string(std::move(prefix));
  self->prefixAt = 0;
  self->pace = nullptr;
  self->given = 0;
  self->parked = nullptr;
  self->parkedLook = 0;
  self->onCancel =
      g_cancellable_connect(self->cancellable, G_CALLBACK(onDownloadCancelled), self, nullptr);
  return G_INPUT_STREAM(self);
}

void paceCappedStream(GInputStream* capped, std::shared_ptr<Pace> pace) {
  delete CAPPED(capped)->pace;
  CAPPED(capped)->pace = new std::shared_ptr<Pace>(std::move(pace));
}

GInputStream* newCappedStream(GInputStream* base, GCancellable* cancellable, std::int64_t most,
                              std::string prefix) {
  return cappedStreamNew(base, cancellable, most, nullptr, std::move(prefix));
}

}  // namespace zelmora::gtk::flash
