#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/web/save-page.h"

#include <gtkmm/filechooserdialog.h>

#include <memory>

#include "platform/gtk/flash/flash.h"
#include "platform/gtk/web/glib-handles.h"
#include "platform/gtk/web/web-support.h"

namespace zelmora::gtk::web {
namespace {

// Writes beside the target and renames, so a failure leaves no half-written file.
void writeWhole(const std::string& path, const char* data, gsize length) {
  GError* raw = nullptr;
  if (!g_file_set_contents_full(path.c_str(), data, static_cast<gssize>(length),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0666, &raw)) {
    GErrorPtr error(raw);
    g_debug("saving %s failed: %s", path.c_str(), error->message);
  }
}

// A save in flight: where it goes. Owns what it needs; never points back at the view.
struct PendingSave {
  std::string path;
};

void onResourceData(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingSave> save(static_cast<PendingSave*>(data));
  gsize length = 0;
  GError* raw = nullptr;
  GCharPtr bytes(reinterpret_cast<gchar*>(
      webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &raw)));
  GErrorPtr error(raw);
  if (!bytes) {
    g_debug("no page data to save: %s", error ? error->message : "");
    return;
  }
  writeWhole(save->path, bytes.get(), length);
}

void onArchiveMade(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingSave> save(static_cast<PendingSave*>(data));
  GError* raw = nullptr;
  GObjectPtr<GInputStream> stream(webkit_web_view_save_finish(WEBKIT_WEB_VIEW(source), result, &raw));
  GErrorPtr error(raw);
  if (!stream) {
    g_debug("no web archive: %s", error ? error->message : "");
    return;
  }
  GObjectPtr<GOutputStream> memory(g_memory_output_stream_new_resizable());
  if (g_output_stream_splice(memory.get(), stream.get(),
                             static_cast<GOutputStreamSpliceFlags>(
                                 G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                             nullptr, nullptr) < 0)
    return;
  auto* out = G_MEMORY_OUTPUT_STREAM(memory.get());
  writeWhole(save->path, static_cast<const char*>(g_memory_output_stream_get_data(out)),
             g_memory_output_stream_get_data_size(out));
}

// A Flash page is saved as the SWF itself, the way a browser saves an embedded movie.
void saveMovie(WebKitWebView* view, const std::string& swfUri, const std::string& path) {
  if (hasScheme(swfUri, "file")) {
    GCharPtr source(g_filename_from_uri(swfUri.c_str(), nullptr, nullptr));
    gchar* raw = nullptr;
    gsize length = 0;
    if (source && g_file_get_contents(source.get(), &raw, &length, nullptr)) {
      GCharPtr bytes(raw);
      writeWhole(path, bytes.get(), length);
    }
    return;
  }
  GCharPtr target(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!target) return;
  // Its destination set before it starts, the download asks no question of its own.
  GObjectPtr<WebKitDownload> download(webkit_web_view_download_uri(view, swfUri.c_str()));
  webkit_download_set_allow_overwrite(download.get(), TRUE);
  webkit_download_set_destination(download.get(), target.get());
}

}  // namespace

std::string askSaveName(GtkWidget* near, const std::string& title, const std::string& suggested) {
  Gtk::FileChooserDialog dialog(title, Gtk::FILE_CHOOSER_ACTION_SAVE);
  GtkWidget* top = near ? gtk_widget_get_toplevel(near) : nullptr;
  if (top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top))
    gtk_window_set_transient_for(GTK_WINDOW(dialog.gobj()), GTK_WINDOW(top));
  dialog.add_button("取消", Gtk::RESPONSE_CANCEL);
  dialog.add_button("保存", Gtk::RESPONSE_ACCEPT);
  dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
  dialog.set_do_overwrite_confirmation(true);
  dialog.set_modal(true);
  dialog.set_current_folder(g_get_home_dir());
  dialog.set_current_name(suggested);
  if (dialog.run() != Gtk::RESPONSE_ACCEPT) return {};
  return dialog.get_filename();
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
  bool html = swf.empty() && (mime.empty() || mime == "text/html" || mime == "application/xhtml+xml");
  std::string suggested = html ? suggestedFileName(title ? title : "", uri, ".html")
                               : suggestedFileName("", swf.empty() ? uri : swf, "");
  std::string path = askSaveName(GTK_WIDGET(view), "网页另存", suggested);
  if (path.empty()) return;
  if (!swf.empty()) {
    saveMovie(view, swf, path);
  } else if (wantsWebArchive(path)) {
    webkit_web_view_save(view, WEBKIT_SAVE_MODE_MHTML, cancellable, &onArchiveMade,
                         new PendingSave{path});
  } else {
    webkit_web_resource_get_data(resource, cancellable, &onResourceData, new PendingSave{path});
  }
}

}  // namespace zelmora::gtk::web
