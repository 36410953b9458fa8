// Writes what a web view shows into a file the user picks. savePage works out a name to suggest,
// asks for the path, and then copies or downloads a Flash movie, saves a web archive, or fetches
// the main resource's raw bytes. The two engine saves are asynchronous: a heap-allocated
// PendingSave travels as callback data, and the callback takes ownership of it. Bytes held in
// memory end in finishSave, while a download is followed by two signal handlers that share one
// DownloadInto. Failures along these ways are told to the user from an idle callback, never inside
// the engine's signal.
#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/web/save-page.h"

#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <gtkmm/filechooserdialog.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/gtk/flash/flash.h"
#include "platform/gtk/glib-handles.h"
#include "platform/gtk/message-dialog.h"
#include "platform/gtk/web/web-support.h"

namespace zelmora::gtk::web {
namespace {

constexpr const char kSaveFailed[] = "保存文件失败！";
// Key under which a download carries its DownloadInto, so that the record is freed together with
// the download.
constexpr const char kDownloadKey[] = "zelmora-download-into";

// The window a dialog about a widget belongs to, held while the dialog may still come.
GObjectPtr<GtkWindow> windowOf(GtkWidget* near) {
  GtkWidget* top = near ? gtk_widget_get_toplevel(near) : nullptr;
  // For a widget that is in no window, GTK returns the topmost ancestor, which need not be a
  // window, hence the two further checks. A null result means a dialog without a parent.
  if (!top || !gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top)) return nullptr;
  return GObjectPtr<GtkWindow>(GTK_WINDOW(g_object_ref(top)));
}

// Said after the signal that brought the failure has returned: the box waits for the user.
void sayNotSavedLater(GObjectPtr<GtkWindow> window) {
  // The idle slot must be copyable and GObjectPtr is moved here, so a shared_ptr carries the
  // window reference until the slot has run.
  auto held = std::make_shared<GObjectPtr<GtkWindow>>(std::move(window));
  Glib::signal_idle().connect_once([held] { sayNotSaved(GTK_WIDGET(held->get())); });
}

// A save in flight: where it goes and whom to tell when it fails. Owns what it needs; never
// points back at the view.
struct PendingSave {
  std::string path;
  GObjectPtr<GtkWindow> window;
};

// A cancelled save is no failure to the user, so the callbacks stay silent for it. A null error
// counts as not cancelled.
bool cancelled(const GError* error) {
  return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// On failure the window is moved out of save, so a PendingSave serves for one attempt only.
void finishSave(PendingSave& save, const char* data, gsize length) {
  std::string why;
  if (!writeWholeFile(save.path, data, length, &why)) {
    g_debug("saving %s failed: %s", save.path.c_str(), why.c_str());
    sayNotSavedLater(std::move(save.window));
  }
}

void onResourceData(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over the PendingSave that savePage allocated, so each return below frees it.
  std::unique_ptr<PendingSave> save(static_cast<PendingSave*>(data));
  gsize length = 0;
  GError* raw = nullptr;
  GCharPtr bytes(reinterpret_cast<gchar*>(
      webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &raw)));
  GErrorPtr error(raw);
  if (!bytes) {
    g_debug("no page data to save: %s", error ? error->message : "");
    if (!cancelled(error.get())) sayNotSavedLater(std::move(save->window));
    return;
  }
  finishSave(*save, bytes.get(), length);
}

void onArchiveMade(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingSave> save(static_cast<PendingSave*>(data));
  GError* raw = nullptr;
  GObjectPtr<GInputStream> stream(
      webkit_web_view_save_finish(WEBKIT_WEB_VIEW(source), result, &raw));
  GErrorPtr error(raw);
  if (!stream) {
    g_debug("no web archive: %s", error ? error->message : "");
    if (!cancelled(error.get())) sayNotSavedLater(std::move(save->window));
    return;
  }
  GObjectPtr<GOutputStream> memory(g_memory_output_stream_new_resizable());
  // The archive is gathered in memory first, so the target is not touched until the whole of it
  // has been read. The splice returns the byte count, and only a negative result is an error.
  if (g_output_stream_splice(
          memory.get(), stream.get(),
          static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                                G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
          nullptr, nullptr) < 0) {
    sayNotSavedLater(std::move(save->window));
    return;
  }
  auto* out = G_MEMORY_OUTPUT_STREAM(memory.get());
  // The memory stream still owns these bytes; it has to live until finishSave has written them.
  finishSave(*save, static_cast<const char*>(g_memory_output_stream_get_data(out)),
             g_memory_output_stream_get_data_size(out));
}

// A download goes to a hidden file beside its target and takes the target's name only once
// complete, so a failure (a full disk, the network gone) leaves the folder as it was.
struct DownloadInto {
  std::string path;
  std::string partial;
  GObjectPtr<GtkWindow> window;
  // The engine emits "finished" after "failed" too; this flag keeps that second signal from
  // renaming a partial file that is already deleted.
  bool failed = false;
};

void onDownloadIntoFailed(WebKitDownload*, GError* error, gpointer data) {
  auto* into = static_cast<DownloadInto*>(data);
  into->failed = true;
  g_unlink(into->partial.c_str());
  g_debug("download to %s failed: %s", into->path.c_str(), error->message);
  if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
    sayNotSavedLater(std::move(into->window));
}

void onDownloadIntoFinished(WebKitDownload*, gpointer data) {
  auto* into = static_cast<DownloadInto*>(data);
  if (into->failed) return;
  if (g_rename(into->partial.c_str(), into->path.c_str()) != 0) {
    // Saved at once, because g_unlink may overwrite errno before the message is made.
    int code = errno;
    g_unlink(into->partial.c_str());
    g_debug("download to %s failed: %s", into->path.c_str(), g_strerror(code));
    sayNotSavedLater(std::move(into->window));
  }
}

// A Flash page is saved as the SWF itself, the way a browser saves an embedded movie.
void saveMovie(WebKitWebView* view, const std::string& swfUri, const std::string& path) {
  // A local movie is read and written right here, so its PendingSave can live on the stack; any
  // other address goes through a download.
  if (hasScheme(swfUri, "file")) {
    GCharPtr source(g_filename_from_uri(swfUri.c_str(), nullptr, nullptr));
    gchar* raw = nullptr;
    gsize length = 0;
    PendingSave save{path, windowOf(GTK_WIDGET(view))};
    if (!source || !g_file_get_contents(source.get(), &raw, &length, nullptr)) {
      sayNotSavedLater(std::move(save.window));
      return;
    }
    GCharPtr bytes(raw);
    finishSave(save, bytes.get(), length);
    return;
  }
  GObjectPtr<WebKitDownload> download(webkit_web_view_download_uri(view, swfUri.c_str()));
  downloadInto(download.get(), path, GTK_WIDGET(view));
}

}  // namespace

// The length is passed explicitly, so data may contain zero bytes. The umask narrows mode 0666 for
// a new file, and why may be null.
bool writeWholeFile(const std::string& path, const char* data, std::size_t length,
                    std::string* why) {
  GError* raw = nullptr;
  // Written beside the target and renamed over it; on a failure GLib removes what it wrote.
  if (g_file_set_contents_full(path.c_str(), data, static_cast<gssize>(length),
                               G_FILE_SET_CONTENTS_CONSISTENT, 0666, &raw))
    return true;
  GErrorPtr error(raw);
  if (why) *why = error->message;
  return false;
}

void sayNotSaved(GtkWidget* near) {
  GObjectPtr<GtkWindow> window = windowOf(near);
  runMessageDialog(window.get(), kSaveFailed, "错误", true);
}

void downloadInto(WebKitDownload* download, const std::string& path, GtkWidget* near) {
  GCharPtr folder(g_path_get_dirname(path.c_str()));
  GCharPtr base(g_path_get_basename(path.c_str()));
  // For /home/u/a.swf the template is /home/u/.a.swf.XXXXXX. The same folder keeps the later
  // rename within one file system.
  GCharPtr partial(
      g_build_filename(folder.get(), (std::string(".") + base.get() + ".XXXXXX").c_str(), nullptr));
  // g_mkstemp creates the file and replaces the X's in place, so partial holds the real name from
  // here on. The descriptor is closed again below since the engine is given a URI, not a
  // descriptor.
  int fd = g_mkstemp(partial.get());
  GCharPtr uri(fd < 0 ? nullptr : g_filename_to_uri(partial.get(), nullptr, nullptr));
  if (fd >= 0) close(fd);
  if (!uri) {
    g_debug("cannot write into %s: %s", folder.get(), g_strerror(errno));
    if (fd >= 0) g_unlink(partial.get());
    webkit_download_cancel(download);
    sayNotSavedLater(windowOf(near));
    return;
  }
  auto* into = new DownloadInto{path, partial.get(), windowOf(near)};
  // The download owns into from here; both handlers borrow the pointer and run only while the
  // download exists. They are connected before the destination is set, so no outcome is missed.
  g_object_set_data_full(G_OBJECT(download), kDownloadKey, into,
                         [](gpointer p) { delete static_cast<DownloadInto*>(p); });
  g_signal_connect(download, "failed", G_CALLBACK(&onDownloadIntoFailed), into);
  g_signal_connect(download, "finished", G_CALLBACK(&onDownloadIntoFinished), into);
  webkit_download_set_allow_overwrite(download, TRUE);  // our own empty file, made just now
  webkit_download_set_destination(download, uri.get());
}

std::unique_ptr<Gtk::FileChooserDialog> makeSaveDialog(GtkWidget* near, const std::string& title,
                                                       const std::string& suggested) {
  auto dialog = std::make_unique<Gtk::FileChooserDialog>(title, Gtk::FILE_CHOOSER_ACTION_SAVE);
  if (GObjectPtr<GtkWindow> top = windowOf(near))
    gtk_window_set_transient_for(GTK_WINDOW(dialog->gobj()), top.get());
  dialog->add_button("取消", Gtk::RESPONSE_CANCEL);
  dialog->add_button("保存", Gtk::RESPONSE_ACCEPT);
  dialog->set_default_response(Gtk::RESPONSE_ACCEPT);
  // The question about replacing an existing file is asked here, since the writing code replaces
  // the target without asking.
  dialog->set_do_overwrite_confirmation(true);
  dialog->set_modal(true);
  dialog->set_current_folder(g_get_home_dir());
  dialog->set_current_name(suggested);
  return dialog;
}

std::string askSaveName(GtkWidget* near, const std::string& title, const std::string& suggested) {
  std::unique_ptr<Gtk::FileChooserDialog> dialog = makeSaveDialog(near, title, suggested);
  // Any answer but the save button, closing the window included, gives an empty path, which
  // savePage takes as a reason to stop.
  if (dialog->run() != Gtk::RESPONSE_ACCEPT) return {};
  return dialog->get_filename();
}

void savePage(WebKitWebView* view, GCancellable* cancellable) {
  const gchar* uri = webkit_web_view_get_uri(view);
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  if (!uri || !resource) return;
  std::string swf = flash::swfAddressOf(uri);
  const gchar* title = webkit_web_view_get_title(view);
  std::string mime;
  if (WebKitURIResponse* response = webkit_web_resource_get_response(resource)) {
    if (const gchar* type = webkit_uri_response_get_mime_type(response)) mime = type;
  }
  // An unknown type counts as HTML. An application/pdf page does not, so its name is suggested
  // from the address alone, without the title or a forced .html.
  bool html =
      swf.empty() && (mime.empty() || mime == "text/html" || mime == "application/xhtml+xml");
  std::string suggested = html ? suggestedFileName(title ? title : "", uri, ".html")
                               : suggestedFileName("", swf.empty() ? uri : swf, "");
  std::string path = askSaveName(GTK_WIDGET(view), "网页另存", suggested);
  if (path.empty()) return;
  if (!swf.empty()) {
    saveMovie(view, swf, path);
  } else if (wantsWebArchive(path)) {
    webkit_web_view_save(view, WEBKIT_SAVE_MODE_MHTML, cancellable, &onArchiveMade,
                         new PendingSave{path, windowOf(GTK_WIDGET(view))});
  } else {
    webkit_web_resource_get_data(resource, cancellable, &onResourceData,
                                 new PendingSave{path, windowOf(GTK_WIDGET(view))});
  }
}

}  // namespace zelmora::gtk::web
