#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/web/web-context.h"

#include <glib/gstdio.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/gtk/flash/flash.h"
#include "platform/gtk/web/save-page.h"
#include "platform/gtk/web/web-support.h"

namespace zelmora::gtk::web {
namespace {

constexpr const char kListenerKey[] = "zelmora-download-listener";

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

gboolean onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer) {
  if (webkit_download_get_destination(download)) return FALSE;  // set by the program
  WebKitWebView* view = webkit_download_get_web_view(download);
  std::string path = askSaveName(view ? GTK_WIDGET(view) : nullptr, "下载文件",
                                 suggestedFileName(suggested ? suggested : "", "", ""));
  GCharPtr uri(path.empty() ? nullptr : g_filename_to_uri(path.c_str(), nullptr, nullptr));
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  webkit_download_set_allow_overwrite(download, TRUE);  // the dialog asked already
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void onDownloadFailed(WebKitDownload* download, GError* error, gpointer) {
  const gchar* destination = webkit_download_get_destination(download);
  g_debug("download to %s failed: %s", destination ? destination : "(nowhere)", error->message);
  if (!destination || g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
    return;
  GCharPtr path(g_filename_from_uri(destination, nullptr, nullptr));
  if (path) g_unlink(path.get());  // no half-written file stays behind
}

// No download starts without the user choosing where it goes.
void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view && request) {
    if (auto* listener = static_cast<DownloadListener*>(g_object_get_data(G_OBJECT(view), kListenerKey)))
      listener->downloadStarted(webkit_uri_request_get_uri(request));
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(&onDecideDestination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(&onDownloadFailed), nullptr);
}

}  // namespace

void setDownloadListener(WebKitWebView* view, DownloadListener* listener) {
  g_object_set_data(G_OBJECT(view), kListenerKey, listener);
}

SharedContext::SharedContext() : context_(webkit_web_context_new_ephemeral()) {
  std::string tag = languageTagFor(env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
  const gchar* languages[] = {tag.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(context_.get(), languages);
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_WEB_BROWSER);
  downloadStarted_ = g_signal_connect(context_.get(), "download-started",
                                      G_CALLBACK(&onDownloadStarted), nullptr);
  flash::install(context_.get());
}

SharedContext::~SharedContext() { g_signal_handler_disconnect(context_.get(), downloadStarted_); }

std::shared_ptr<SharedContext> SharedContext::instance() {
  static std::weak_ptr<SharedContext> shared;
  auto context = shared.lock();
  if (!context) {
    context = std::make_shared<SharedContext>();
    shared = context;
  }
  return context;
}

}  // namespace zelmora::gtk::web
