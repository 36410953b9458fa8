// The program's web view over WebKitGTK: both views share one ephemeral web context.
#define G_LOG_DOMAIN "zelmora"

#include <glib/gstdio.h>
#include <glibmm/main.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/address.h"
#include "platform/drives.h"
#include "platform/gtk/flash/flash.h"
#include "platform/gtk/glib-handles.h"
#include "platform/gtk/web/create-web-view.h"
#include "platform/gtk/web/find-bar.h"
#include "platform/gtk/web/gbk-files.h"
#include "platform/gtk/web/leave-watch.h"
#include "platform/gtk/web/listing.h"
#include "platform/gtk/web/load-feedback.h"
#include "platform/gtk/web/page-dialogs.h"
#include "platform/gtk/web/save-page.h"
#include "platform/gtk/web/start-timeline.h"
#include "platform/gtk/web/web-context.h"
#include "platform/gtk/web/web-support.h"
#include "platform/posix/iconv-codec.h"
#include "platform/posix/posix-files.h"
#include "platform/posix/utf.h"
#include "platform/posix/windows-names.h"
#include "webview/crash-recovery.h"
#include "webview/page-charset.h"

namespace zelmora::gtk {
namespace {

using platform::BrowserCommand;
using platform::Move;
using platform::Rect;
using web::hasScheme;

// Longer addresses (platform::kLongestAddress) are not handed to WebKit: a 50 MB "address"
// read from a file would only stall the web process, and the web process's guard ends any page
// at such an address.
using platform::kLongestAddress;
// No page gives itself a longer address (location.hash, history.pushState, a navigation it
// starts): the engine keeps every address of its history in the program's process, a page
// setting megabytes of address a few times a second would take the program's memory with it,
// and a page's own state in its address stays far below this.
constexpr std::size_t kLongestPageAddress = 256 * 1024;
// A shortcut file is a few hundred bytes; anything much larger is not one.
constexpr goffset kLargestShortcut = 64 * 1024;
// Shortcuts that lead to shortcuts: this many hops, then we give up.
constexpr int kShortcutHops = 8;
// A page under a GBK name is read whole by the program; a larger file is no page.
constexpr goffset kLargestGbkNamed = goffset{64} << 20;

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool isLocalPage(const char* uri) {
  return !uri || !*uri || hasScheme(uri, "file") || hasScheme(uri, "about");
}

// Invalid UTF-8 cannot go to WebKit as a URI: keep the ASCII, escape the stray bytes.
std::string asValidUri(std::string uri) {
  if (g_utf8_validate(uri.data(), static_cast<gssize>(uri.size()), nullptr)) return uri;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : uri) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// A folder that happens to be named "x.url" is listed like any folder.
bool isFolder(const char* fileUri) {
  GCharPtr path(g_filename_from_uri(fileUri, nullptr, nullptr));
  return path && g_file_test(path.get(), G_FILE_TEST_IS_DIR);
}

// A shortcut made on Windows names a local file by its drive ("file:///D:/a/b.html"): that
// drive is looked up in our drive table like any path. Other addresses stay as they are.
std::string windowsFileUri(const std::string& uri) {
  if (!hasScheme(uri, "file")) return uri;
  std::string_view rest = std::string_view(uri).substr(5);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.size() < 3 || !g_ascii_isalpha(rest[0]) || rest[1] != ':' ||
      (rest[2] != '/' && rest[2] != '\\'))
    return uri;
  GCharPtr path(g_uri_unescape_string(std::string(rest).c_str(), nullptr));
  if (!path) return uri;
  return platform::toUri(path.get(), platform::listDrives());
}

class GtkWebView final : public platform::WebView, private web::DownloadListener {
 public:
  GtkWebView(Gtk::Fixed& parent, const platform::UnitDesign& design)
      : shared_(web::SharedContext::instance()),
        contentManager_(webkit_user_content_manager_new()),
        parent_(parent),
        rect_(design.rect),
        visible_(design.visible),
        enabled_(design.enabled),
        cancellable_(g_cancellable_new()),
        recovery_(webview::crashWindowUs(env("ZELMORA_WEB_CRASH_WINDOW_MS"))) {
    flash::addToPage(contentManager_.get());
    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shared_->get(),
                                     "user-content-manager", contentManager_.get(), nullptr));
    view_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    dialogs_ = std::make_unique<web::PageDialogs>(view);
    leaving_ = std::make_unique<web::LeaveWatch>(view);
    web::setDownloadListener(view, this);
    // Composited frames are not painted again when a menu, a tooltip or a dialog that lay over
    // the view goes away on an X server without a compositing manager: the place stays white.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    flash::configureView(view);

    gtk_widget_set_name(GTK_WIDGET(view), design.name.c_str());
    gtk_widget_show(GTK_WIDGET(view));
    // The view lies in an overlay of its size, which carries what is drawn over the page (the
    // progress line) without moving anything.
    frame_.reset(GTK_WIDGET(g_object_ref_sink(gtk_overlay_new())));
    GtkWidget* widget = frame_.get();
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
    feedback_ = std::make_unique<web::LoadFeedback>(GTK_OVERLAY(widget), view,
                                                    [this] { return coveredTopRows(); });
    // The toolkit may show_all() the window; only setVisible decides about this view.
    gtk_widget_set_no_show_all(widget, TRUE);
    gtk_widget_set_size_request(widget, std::max(0, rect_.width), std::max(0, rect_.height));
    gtk_widget_set_sensitive(widget, enabled_);
    parent_.put(*Glib::wrap(widget), rect_.left, rect_.top);
    gtk_widget_set_visible(widget, visible_);

    connect("load-changed", G_CALLBACK(&GtkWebView::onLoadChanged));
    connect("notify::uri", G_CALLBACK(&GtkWebView::onUriChanged));
    connect("decide-policy", G_CALLBACK(&GtkWebView::onDecidePolicy));
    connect("create", G_CALLBACK(&GtkWebView::onCreate));
    connect("web-process-terminated", G_CALLBACK(&GtkWebView::onWebProcessTerminated));
    connect("load-failed", G_CALLBACK(&GtkWebView::onLoadFailed));
    connect("scroll-event", G_CALLBACK(&GtkWebView::onScroll));
    connect("grab-notify", G_CALLBACK(&GtkWebView::onGrabNotify));
    connect("permission-request", G_CALLBACK(&GtkWebView::onPermissionRequest));
    historyHandler_ = g_signal_connect_swapped(
        webkit_web_view_get_back_forward_list(view), "changed",
        G_CALLBACK(+[](gpointer self) { static_cast<GtkWebView*>(self)->historyChanged.raise(); }),
        this);
  }

  ~GtkWebView() override {
    g_cancellable_cancel(cancellable_.get());
    followShortcut_.disconnect();
    showListing_.disconnect();
    loadFound_.disconnect();
    refuseLongAddress_.disconnect();
    for (gulong id : handlers_) g_signal_handler_disconnect(view_.get(), id);
    g_signal_handler_disconnect(webkit_web_view_get_back_forward_list(view_.get()),
                                historyHandler_);
    web::setDownloadListener(view_.get(), nullptr);
    feedback_.reset();
    findBar_.reset();
    leaving_.reset();
    dialogs_.reset();
    GtkWidget* widget = frame_.get();
    if (GtkWidget* parent = gtk_widget_get_parent(widget))
      gtk_container_remove(GTK_CONTAINER(parent), widget);
    gtk_widget_destroy(widget);
  }

  GtkWebView(const GtkWebView&) = delete;
  GtkWebView& operator=(const GtkWebView&) = delete;

  Rect rect() const override { return rect_; }

  void move(const Move& m) override {
    Rect next = platform::applyMove(rect_, m);
    if (next == rect_) return;
    GtkWidget* widget = frame_.get();
    if (next.left != rect_.left || next.top != rect_.top)
      parent_.move(*Glib::wrap(widget), next.left, next.top);
    if (next.width != rect_.width || next.height != rect_.height)
      gtk_widget_set_size_request(widget, std::max(0, next.width), std::max(0, next.height));
    rect_ = next;
  }

  bool visible() const override { return visible_; }
  void setVisible(bool visible) override {
    if (visible == visible_) return;
    visible_ = visible;
    gtk_widget_set_visible(frame_.get(), visible);
  }

  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    gtk_widget_set_sensitive(frame_.get(), enabled);
  }

  void preload(const std::string& address) override {
    timeline::mark("start page: load asked for ahead of the window");
    navigate(address);
    preloaded_ = address;
  }

  void navigate(const std::string& address) override {
    // The load preload() started is this navigation's: nothing has been reported for it yet.
    if (!preloaded_.empty() && std::exchange(preloaded_, {}) == address) return;
    leavePage();
    recovery_.reset();
    shortcutHops_ = 0;
    if (address.size() > kLongestAddress) {
      showOwnError(address, "about:blank", "无法打开此地址",
                   "地址太长（" + std::to_string(address.size() / 1024) + " KB），不能打开。");
      return;
    }
    std::string uri = address.empty()
                          ? "about:blank"
                          : asValidUri(platform::toUri(address, platform::listDrives()));
    if (uri.size() > kLongestAddress) {
      showOwnError(address, "about:blank", "无法打开此地址", "地址太长，不能打开。");
      return;
    }
    leaving_->leave([this, uri] {
      flash::noteUserNavigation(uri);
      programUri_ = uri;
      load(uri);
    });
  }

  void showMessage(const std::string& address, const std::string& heading,
                   const std::string& text) override {
    preloaded_.clear();
    recovery_.reset();
    showOwnError(address, "about:blank", heading, text);
  }

  std::string currentAddress() const override {
    if (errorOverride_ == Override::Shown) return overrideAddress_;
    const gchar* uri = webkit_web_view_get_uri(view_.get());
    if (!uri) return {};
    std::string swf = flash::swfAddressOf(uri);
    return platform::shownAddress(swf.empty() ? std::string_view(uri) : swf);
  }

  void command(BrowserCommand command) override {
    preloaded_.clear();
    WebKitWebView* view = view_.get();
    switch (command) {
      case BrowserCommand::Back:
        if (webkit_web_view_can_go_back(view))
          goToHistoryItem(
              webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view)));
        break;
      case BrowserCommand::Forward:
        if (webkit_web_view_can_go_forward(view))
          goToHistoryItem(webkit_back_forward_list_get_forward_item(
              webkit_web_view_get_back_forward_list(view)));
        break;
      case BrowserCommand::Home:
        // The view has no home of its own; the program's start page is the program's
        // business, so home is the empty page.
        navigate("");
        break;
      case BrowserCommand::Refresh:
        if (webkit_web_view_get_uri(view)) {
          leavePage();
          recovery_.reset();
          leaving_->leave([this] {
            provisional_ = true;
            webkit_web_view_reload(view_.get());
          });
        }
        break;
      case BrowserCommand::Stop: {
        // Taken now: the address the view reports changes once its process is ended.
        const gchar* uri = webkit_web_view_get_uri(view);
        std::string here = uri && *uri ? uri : "about:blank";
        flash::userStopped(view);
        leaving_->leave([this] { webkit_web_view_stop_loading(view_.get()); },
                        [this, here] { showStopped(here); });
        break;
      }
      case BrowserCommand::SaveAs:
        savingPage_ = true;  // a movie is saved through a download of the program's own
        web::savePage(view, cancellable_.get());
        savingPage_ = false;
        break;
    }
  }

  bool hasFocus() const override {
    return gtk_widget_is_focus(GTK_WIDGET(view_.get())) || (findBar_ && findBar_->hasFocus());
  }

  void focus() override { gtk_widget_grab_focus(GTK_WIDGET(view_.get())); }

  bool canGoBack() const override { return webkit_web_view_can_go_back(view_.get()); }
  bool canGoForward() const override { return webkit_web_view_can_go_forward(view_.get()); }

  int zoom() const override {
    return static_cast<int>(webkit_web_view_get_zoom_level(view_.get()) * 100.0 + 0.5);
  }

  void setZoom(int percent) override {
    webkit_web_view_set_zoom_level(
        view_.get(), std::clamp(percent, platform::kSmallestZoom, platform::kLargestZoom) / 100.0);
  }

  void showFindBar() override {
    // Made when first asked for: its widgets and style would otherwise cost every start.
    if (!findBar_)
      findBar_ = std::make_unique<web::FindBar>(GTK_OVERLAY(frame_.get()), view_.get(),
                                                [this] { return coveredTopRows(); });
    findBar_->show();
  }

 private:
  enum class Override { None, Pending, Shown };

  // The pointer is the program's: a page that locked it would keep it from the corner button
  // and the toolbar's band, and a page's full screen would take one Escape and its lock
  // another. The engine grants the lock to any page that asks on a click; here none gets it.
  // Other requests are left to the engine, which refuses what it is not told to grant.
  static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    if (!WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return FALSE;
    g_debug("refused the page's pointer lock");
    webkit_permission_request_deny(request);
    return TRUE;
  }

  // The program's menu or a dialog takes the input over the view: Ruffle's own right-click
  // menu, drawn inside the page, closes first, so the two are never open at once. In a script
  // world of the program's own, out of the page's reach.
  static void onGrabNotify(GtkWidget*, gboolean wasGrabbed, gpointer data) {
    if (wasGrabbed) return;
    auto* self = static_cast<GtkWebView*>(data);
    static constexpr char kCloseRuffleMenus[] =
        "for (const p of document.querySelectorAll('ruffle-player, ruffle-embed, ruffle-object')) {"
        "  const menu = p.shadowRoot && p.shadowRoot.getElementById('context-menu-overlay');"
        "  if (menu) menu.classList.add('hidden');"
        "}";
    webkit_web_view_evaluate_javascript(self->view_.get(), kCloseRuffleMenus, -1, "zelmora-menus",
                                        nullptr, nullptr, nullptr, nullptr);
  }

  // Ctrl with the wheel zooms the page a step per notch, as browsers do.
  static gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
    int steps = 0;
    if (event->direction == GDK_SCROLL_UP) steps = 1;
    if (event->direction == GDK_SCROLL_DOWN) steps = -1;
    if (event->direction == GDK_SCROLL_SMOOTH && event->delta_y != 0)
      steps = event->delta_y < 0 ? 1 : -1;
    if (steps != 0) self->setZoom(platform::steppedZoom(self->zoom(), steps));
    return TRUE;
  }

  // A load that became a download (and perhaps was cancelled) leaves the page as it was.
  bool downloadStarted(const char* uri, bool programs) override {
    if (uri) downloads_.push_back(uri);
    if (downloads_.size() > 16) downloads_.erase(downloads_.begin());
    return programs || savingPage_ || dialogs_->mayDownload(uri);
  }

  // The history item as it is now: a process ended meanwhile does not move it.
  void goToHistoryItem(WebKitBackForwardListItem* item) {
    if (!item) return;
    leavePage();
    recovery_.reset();
    std::shared_ptr<WebKitBackForwardListItem> held(
        WEBKIT_BACK_FORWARD_LIST_ITEM(g_object_ref(item)), g_object_unref);
    leaving_->leave([this, held] {
      provisional_ = true;
      webkit_web_view_go_to_back_forward_list_item(view_.get(), held.get());
    });
  }

  // 停止 on a page whose script never returns: the page is gone with its process, and Refresh
  // loads it again.
  void showStopped(const std::string& uri) {
    showOwnError(currentAddressFor(uri), uri, "已停止此网页",
                 "此网页的脚本一直在运行，程序已将它停止。按“刷新”可以再试一次。");
  }

  // A page gave itself an address longer than any it may: it goes, with its process (which
  // would go on doing it), before its history grows further.
  void refuseLongAddress(const std::string& shown, std::size_t kb) {
    refuseLongAddress_.disconnect();
    longAddressEnded_ = false;
    g_debug("the page gave itself an address of %zu KB: ending it", kb);
    webkit_web_view_terminate_web_process(view_.get());
    showOwnError(
        shown, "about:blank", "此网页的地址太长",
        "此网页把自己的地址设成了 " + std::to_string(kb) + " KB，超过了允许的长度，已停止显示。");
  }

  // The user goes somewhere else. A page caught in dialogs, or in a script that never
  // returns, would never take the navigation: its web process is ended first.
  void leavePage() {
    if (!dialogs_->leave()) return;
    g_debug("the page does not let go: ending its web process");
    webkit_web_view_terminate_web_process(view_.get());
  }

  template <typename Callback>
  void connect(const char* signal, Callback callback) {
    handlers_.push_back(g_signal_connect(view_.get(), signal, callback, this));
  }

  void load(const std::string& uri) {
    const std::string target = flash::isSwfAddress(uri) ? flash::playerPageFor(uri) : uri;
    // The engine's form of it counts, not just what was typed: the web process's guard ends
    // the page at a longer one.
    if (platform::engineLength(target) > kLongestAddress) {
      showOwnError(currentAddressFor(uri), "about:blank", "无法打开此地址", "地址太长，不能打开。");
      return;
    }
    errorOverride_ = Override::None;
    provisional_ = true;
    webkit_web_view_load_uri(view_.get(), target.c_str());
  }

  // Our own error page. contentUri is what the view's address becomes (Refresh reloads it);
  // shownAddress, when it differs, is what currentAddress() reports meanwhile.
  void showOwnError(const std::string& shownAddress, const std::string& contentUri,
                    const std::string& heading, const std::string& detail) {
    // The page's 返回 and 刷新 open addresses of their own, which onDecidePolicy turns into
    // going back and into a load of the failed address; a page cannot guess them.
    web::ErrorPageActions actions;
    // A name under .invalid never resolves, should one ever get past onDecidePolicy; an
    // about: address would not even reach it.
    const std::string sign = "https://zelmora.invalid/" + std::to_string(g_random_int()) +
                             std::to_string(g_random_int());
    backSign_.clear();
    reloadSign_.clear();
    reloadTarget_.clear();
    // The page shown before the failed one, if any, is where 返回 goes.
    if (webkit_web_view_can_go_back(view_.get()) ||
        (!keptUri_.empty() && keptUri_ != contentUri && keptUri_ != "about:blank"))
      actions.backUri = backSign_ = sign + "-back";
    if (hasScheme(contentUri, "http") || hasScheme(contentUri, "https") ||
        hasScheme(contentUri, "file")) {
      reloadTarget_ = contentUri;
      actions.reloadUri = reloadSign_ = sign + "-reload";
    }
    remoteLoad_.clear();
    std::string html = web::errorPageHtml(heading, detail, shownAddress, actions);
    ownPageUri_ = contentUri;
    overrideAddress_ = shownAddress;
    errorOverride_ = contentUri == "about:blank" ? Override::Pending : Override::None;
    provisional_ = true;
    webkit_web_view_load_alternate_html(view_.get(), html.c_str(), contentUri.c_str(), nullptr);
  }

  // The charset the page about to be shown is read in if it declares none (the engine's own
  // default is ISO-8859-1; its frames take their page's). Set before the engine sees a byte.
  void setUndeclaredCharset(const char* charset) {
    webkit_settings_set_default_charset(webkit_web_view_get_settings(view_.get()), charset);
  }

  void readUndeclaredAs(const char* uri) {
    if (!uri || !hasScheme(uri, "file")) {
      // Browsers on Chinese Windows read a server's undeclared page as GBK too.
      setUndeclaredCharset("GBK");
      return;
    }
    GCharPtr path(g_filename_from_uri(uri, nullptr, nullptr));
    GStatBuf info;
    // A file we cannot read here leaves the choice as it is: the engine fails it anyway.
    if (!path || g_stat(path.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    GObjectPtr<GFile> file(g_file_new_for_path(path.get()));
    GObjectPtr<GFileInputStream> stream(g_file_read(file.get(), nullptr, nullptr));
    if (!stream) return;
    std::string head(webview::kCharsetSniffBytes, '\0');
    gsize got = 0;
    if (!g_input_stream_read_all(G_INPUT_STREAM(stream.get()), head.data(), head.size(), &got,
                                 nullptr, nullptr))
      return;
    head.resize(got);
    setUndeclaredCharset(webview::undeclaredCharset(
        head, static_cast<std::size_t>(info.st_size) <= webview::kCharsetSniffBytes));
  }

  void raiseAfterNavigation() { afterNavigation.raise(); }

  // Rows at the view's top that a wide widget placed after it in the container (drawn over
  // it: the toolbar) covers.
  int coveredTopRows() const {
    GtkWidget* frame = frame_.get();
    GtkAllocation own;
    gtk_widget_get_allocation(frame, &own);
    int covered = 0;
    bool after = false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(parent_.gobj()));
    for (GList* l = children; l; l = l->next) {
      auto* child = static_cast<GtkWidget*>(l->data);
      if (child == frame) {
        after = true;
        continue;
      }
      if (!after || !gtk_widget_is_visible(child)) continue;
      GtkAllocation a;
      gtk_widget_get_allocation(child, &a);
      const int overlap = std::min(a.x + a.width, own.x + own.width) - std::max(a.x, own.x);
      if (2 * overlap >= own.width && a.y <= own.y && a.y + a.height > own.y)
        covered = std::max(covered, a.y + a.height - own.y);
    }
    g_list_free(children);
    return covered;
  }

  static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    self->leaving_->answered();
    switch (event) {
      case WEBKIT_LOAD_STARTED:
      case WEBKIT_LOAD_REDIRECTED:
        self->provisional_ = true;
        // A page that dies while loading is loaded again, not the one before it.
        if (const gchar* uri = webkit_web_view_get_uri(view)) self->reloadUri_ = uri;
        break;
      case WEBKIT_LOAD_COMMITTED: {
        self->provisional_ = false;
        self->leaving_->setPageUp(true);
        self->diedLoading_.clear();
        // The engine puts up an empty page for an address whose port it will not load, and
        // says nothing else.
        if (const std::string pending = std::exchange(self->remoteLoad_, {});
            web::namesOtherPort(pending) &&
            g_strcmp0(webkit_web_view_get_uri(view), "about:blank") == 0) {
          const web::FailureText text =
              web::loadFailureText(g_quark_to_string(WEBKIT_POLICY_ERROR),
                                   WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT);
          self->showOwnError(self->currentAddressFor(pending), pending, text.heading, text.detail);
          break;
        }
        self->ownPageUri_.clear();
        if (self->errorOverride_ == Override::Pending) {
          self->errorOverride_ = Override::Shown;
        } else {
          self->errorOverride_ = Override::None;
        }
        if (const gchar* uri = webkit_web_view_get_uri(view))
          self->keptUri_ = self->reloadUri_ = uri;
        self->shortcutHops_ = 0;
        self->recovery_.pageUp(g_get_monotonic_time());
        self->dialogs_->newPage();
        if (const gchar* uri = webkit_web_view_get_uri(view); uri && self->listingUri_ != uri) {
          self->listingUri_.clear();
          // The engine's own listing of a folder, come back from the history.
          if (hasScheme(uri, "file") && isFolder(uri)) self->scheduleListing(uri);
        }
        self->raiseAfterNavigation();
        break;
      }
      case WEBKIT_LOAD_FINISHED:
        // The end of a load that a newer one replaced says nothing about the newer one.
        if (webkit_web_view_is_loading(view)) break;
        self->provisional_ = false;
        onUriChanged(view, nullptr, data);  // a move made while the page was loading
        break;
    }
  }

  // Same-document moves (anchors, history.pushState) change the address without a load, also
  // while the page is still loading. A change during a provisional load is not a move yet:
  // the program's own loads mark themselves before WebKit announces the new address.
  static void onUriChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    if (self->provisional_) return;
    const gchar* uri = webkit_web_view_get_uri(view);
    if (!uri || self->keptUri_ == uri) return;
    if (std::strlen(uri) > kLongestPageAddress) {
      self->refuseLongAddress(platform::shownAddress(uri), std::strlen(uri) / 1024);
      return;
    }
    self->keptUri_ = self->reloadUri_ = uri;
    if (self->errorOverride_ == Override::Shown) self->errorOverride_ = Override::None;
    self->raiseAfterNavigation();
  }

  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    self->leaving_->answered();
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      // What the view cannot show is offered for saving rather than dropped without a word.
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      self->readUndeclaredAs(
          webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response)));
      return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri) return FALSE;
    if (!self->backSign_.empty() && self->backSign_ == uri) {
      webkit_policy_decision_ignore(decision);
      self->backSign_.clear();
      self->followShortcut_.disconnect();
      self->followShortcut_ = Glib::signal_idle().connect([self] {
        self->goBackFromOwnPage();
        return false;
      });
      return TRUE;
    }
    if (!self->reloadSign_.empty() && self->reloadSign_ == uri) {
      webkit_policy_decision_ignore(decision);
      const std::string target = std::exchange(self->reloadTarget_, {});
      self->reloadSign_.clear();
      self->followShortcut_.disconnect();
      self->followShortcut_ = Glib::signal_idle().connect([self, target] {
        self->recovery_.reset();
        self->programUri_ = target;
        self->load(target);
        return false;
      });
      return TRUE;
    }
    // A page's own files under GBK names, never a page or a window of their own. A local
    // page's frames may be such files and follow their links (a frameset's menu): the scheme
    // serves them only to the frames of a local page, and a load of the whole view from there
    // fails to the page it means (onLoadFailed).
    if (hasScheme(uri, web::kGbkFileScheme)) {
      const char* shown = webkit_web_view_get_uri(view);
      if (shown && hasScheme(shown, "file")) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    bool fromProgram = self->programUri_ == uri;
    self->programUri_.clear();
    if (!fromProgram && std::strlen(uri) > kLongestPageAddress) {
      webkit_policy_decision_ignore(decision);
      self->provisional_ = false;  // this load never starts
      std::string shown = platform::shownAddress(uri);
      const std::size_t kb = std::strlen(uri) / 1024;
      // Ended at once: each message still on its way carries the address again, and the
      // back-forward list would keep it.
      self->longAddressEnded_ = true;
      webkit_web_view_terminate_web_process(view);
      // Our page not from inside the engine's own signal.
      self->refuseLongAddress_.disconnect();
      self->refuseLongAddress_ = Glib::signal_idle().connect([self, shown, kb] {
        self->refuseLongAddress(shown, kb);
        return false;
      });
      return TRUE;
    }
    bool gesture = webkit_navigation_action_is_user_gesture(action);
    if (gesture) self->recovery_.reset();
    // A local page's "D:\课程\1.html": the drive table says where that is.
    if (web::isDriveUri(uri)) {
      webkit_policy_decision_ignore(decision);
      self->provisional_ = false;  // this load never starts
      if (!fromProgram && !isLocalPage(webkit_web_view_get_uri(view))) return TRUE;
      GCharPtr text(g_uri_unescape_string(uri, nullptr));
      if (!text) return TRUE;
      const std::string target = asValidUri(platform::toUri(text.get(), platform::listDrives()));
      self->loadFoundInstead(target, gesture || fromProgram);
      return TRUE;
    }
    if ((gesture || fromProgram) && hasScheme(uri, "file")) {
      // Which local loads the user asked for: one that misses may be found as Windows would.
      self->usersLoads_.push_back(uri);
      if (self->usersLoads_.size() > 8) self->usersLoads_.erase(self->usersLoads_.begin());
    }
    if (gesture || fromProgram) self->dialogs_->grantDownload();
    if (hasScheme(uri, "file") && isFolder(uri)) {
      // Back and forward take the history item as it is; should the engine list the folder
      // itself, ours replaces it when it commits.
      if (webkit_navigation_action_get_navigation_type(action) ==
          WEBKIT_NAVIGATION_TYPE_BACK_FORWARD)
        return FALSE;
      webkit_policy_decision_ignore(decision);
      self->provisional_ = false;  // this load never starts
      // As for shortcuts: a remote page does not get to list local folders.
      if (!fromProgram && !isLocalPage(webkit_web_view_get_uri(view))) return TRUE;
      self->scheduleListing(uri);
      return TRUE;
    }
    if (!web::isShortcutUri(uri)) {
      if (!web::leavesTheWeb(uri)) self->remoteLoad_ = uri;
      return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    self->provisional_ = false;  // this load never starts
    // Only the program and local pages (the Favorites listing) may open a shortcut.
    if (!fromProgram && !isLocalPage(webkit_web_view_get_uri(view))) return TRUE;
    std::string shortcut = uri;
    self->followShortcut_.disconnect();
    self->followShortcut_ = Glib::signal_idle().connect([self, shortcut] {
      self->followShortcut(shortcut);
      return false;
    });
    return TRUE;
  }

  void scheduleListing(const std::string& folderUri) {
    showListing_.disconnect();
    showListing_ = Glib::signal_idle().connect([this, folderUri] {
      showListing(folderUri);
      return false;
    });
  }

  // Our listing under the folder's own address, so the address box shows the folder.
  void showListing(const std::string& folderUri) {
    GCharPtr path(g_filename_from_uri(folderUri.c_str(), nullptr, nullptr));
    const std::string html = web::folderListingHtml(path ? path.get() : "");
    listingUri_ = folderUri;
    errorOverride_ = Override::None;
    provisional_ = true;
    webkit_web_view_load_alternate_html(view_.get(), html.c_str(), folderUri.c_str(),
                                        folderUri.c_str());
  }

  // An error page stands in for a load that never became a history item: the page before it
  // is still the history's current one, so 返回 goes there.
  void goBackFromOwnPage() {
    WebKitWebView* view = view_.get();
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
    WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list);
    const gchar* shown = webkit_web_view_get_uri(view);
    if (current && shown && g_strcmp0(webkit_back_forward_list_item_get_uri(current), shown) != 0) {
      leavePage();
      recovery_.reset();
      provisional_ = true;
      webkit_web_view_go_to_back_forward_list_item(view, current);
      return;
    }
    command(BrowserCommand::Back);
  }

  void followShortcut(const std::string& shortcutUri) {
    std::string shown = platform::displayAddress(shortcutUri);
    if (++shortcutHops_ > kShortcutHops) {
      showOwnError(shown, shortcutUri, "无法打开此快捷方式",
                   "快捷方式指向的仍是快捷方式，层数太多。");
      return;
    }
    std::optional<std::string> target;
    GCharPtr path(g_filename_from_uri(shortcutUri.c_str(), nullptr, nullptr));
    GStatBuf info;
    if (path && g_stat(path.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_size <= kLargestShortcut) {
      gchar* raw = nullptr;
      gsize length = 0;
      if (g_file_get_contents(path.get(), &raw, &length, nullptr)) {
        GCharPtr bytes(raw);
        target = web::shortcutAddress(std::string_view(bytes.get(), length));
      }
    }
    if (!target) {
      showOwnError(shown, shortcutUri, "无法打开此快捷方式",
                   "这个 Internet 快捷方式里没有可以打开的网址。");
      return;
    }
    // The user opened the shortcut, so its target counts as opened by the user.
    std::string uri = asValidUri(windowsFileUri(*target));
    flash::noteUserNavigation(uri);
    programUri_ = uri;
    load(uri);
  }

  // New windows open in this view. A remote page may not reach local files that way.
  static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!uri || !*uri || hasScheme(uri, "about") || hasScheme(uri, "javascript")) return nullptr;
    // A window a GBK-named frame opens by the user's click: the page it names, as a file://
    // page's window. A movie is not opened this way: only the Flash piece's rule grants one.
    if (hasScheme(uri, web::kGbkFileScheme)) {
      const char* shown = webkit_web_view_get_uri(view);
      GCharPtr raw(g_uri_unescape_string(uri + std::strlen(web::kGbkFileScheme) + 3, nullptr));
      GCharPtr file(raw && raw.get()[0] == '/' && shown && hasScheme(shown, "file")
                        ? g_filename_to_uri(raw.get(), nullptr, nullptr)
                        : nullptr);
      if (file && webkit_navigation_action_is_user_gesture(action) &&
          !flash::isSwfAddress(file.get()))
        self->load(file.get());
      return nullptr;
    }
    // A movie plays, or is refused, by the Flash piece's rule of the user's own click.
    if (flash::takeNewWindow(view, action)) return nullptr;
    bool remoteTarget = hasScheme(uri, "http") || hasScheme(uri, "https") || hasScheme(uri, "ftp");
    if (!remoteTarget && !isLocalPage(webkit_web_view_get_uri(view))) return nullptr;
    std::string target = uri;
    self->load(target);
    return nullptr;
  }

  static gboolean onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    self->leaving_->setPageUp(false);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return FALSE;
    // The web process's guard ended a page at too long an address: ours is on its way when the
    // view saw that address asked for, else the history item the page changed to it says so.
    if (self->longAddressEnded_) return TRUE;
    if (self->longHistoryAddress()) return TRUE;
    self->leaving_->answered();
    self->provisional_ = false;
    std::string address = self->reloadUri_.empty() ? "about:blank" : self->reloadUri_;
    // A page that ran out of memory would only do so again: it is not reloaded.
    bool tooLarge = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ||
                    self->shared_->memoryWatch().endedOneLately(g_get_monotonic_time());
    // The engine ends the web process that a site's answer sends on to a local file, before
    // any of the site's page has come; the program cannot tell that from a crash, so the page
    // is loaded again once as after any crash. Ended again the same way, it is that redirect.
    if (!tooLarge && !self->remoteLoad_.empty() && self->remoteLoad_ == self->diedLoading_) {
      const std::string site = self->remoteLoad_;
      g_debug("web process ended twice while %s was on its way: a redirect to a local file",
              site.c_str());
      self->diedLoading_.clear();
      const web::FailureText text = web::localRedirectText();
      self->showOwnError(self->currentAddressFor(site), site, text.heading, text.detail);
      return TRUE;
    }
    self->diedLoading_ = self->remoteLoad_;
    bool reload = !tooLarge && self->recovery_.died(g_get_monotonic_time());
    g_debug("web process of %s ended (%s), %s", address.c_str(),
            tooLarge ? "past its memory limit" : "crashed", reload ? "reloading" : "giving up");
    if (reload) {
      self->errorOverride_ = Override::None;
      self->provisional_ = true;
      webkit_web_view_load_uri(self->view_.get(), address.c_str());
    } else {
      self->showOwnError(self->currentAddressFor(address), address, "网页无法显示",
                         tooLarge ? "显示此网页用掉的内存太多，已停止显示。按“刷新”可以再试一次。"
                                  : "显示此网页的进程接连意外退出。按“刷新”可以再试一次。");
    }
    return TRUE;
  }

  // WebKit's own pages for a failed load are one bare English line, and some failures (a
  // blocked port, an unknown scheme) show nothing at all: ours say what happened.
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, const gchar* failingUri,
                               GError* error, gpointer data) {
    auto* self = static_cast<GtkWebView*>(data);
    self->provisional_ = false;
    const std::string site = std::exchange(self->remoteLoad_, {});
    // A site's redirect to one of the program's own addresses (or any that is not the web)
    // ends as a cancelled load of that address.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
        !site.empty() && failingUri && web::leavesTheWeb(failingUri)) {
      g_debug("%s was sent on to %s: not followed", site.c_str(), failingUri);
      const web::FailureText text = web::localRedirectText();
      self->showOwnError(self->currentAddressFor(site), site, text.heading, text.detail);
      return TRUE;
    }
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
        g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
      return FALSE;
    std::string uri = failingUri ? failingUri : "";
    auto download = std::find(self->downloads_.begin(), self->downloads_.end(), uri);
    if (download != self->downloads_.end()) {
      self->downloads_.erase(download);
      return TRUE;
    }
    // A name written on Windows, missed as written: the page it means loads instead. Only
    // now, so a name that exists costs nothing more than it did.
    if (std::string found = self->foundAsWindows(uri); !found.empty()) {
      g_debug("%s is there as %s", uri.c_str(), found.c_str());
      self->loadFoundInstead(uri, found);
      return TRUE;
    }
    g_debug("loading %s failed: %s (%s %d)", uri.c_str(), error->message,
            g_quark_to_string(error->domain), error->code);
    std::string shown = uri.empty() ? std::string("about:blank") : self->currentAddressFor(uri);
    // Where even our page cannot take the failed address, it goes on the empty page.
    bool ownPageFailed = !self->ownPageUri_.empty() && self->ownPageUri_ == uri;
    std::string contentUri = uri.empty() || ownPageFailed ? std::string("about:blank") : uri;
    const web::FailureText text =
        web::loadFailureText(g_quark_to_string(error->domain), error->code);
    self->showOwnError(shown, contentUri, text.heading, text.detail);
    return TRUE;
  }

  // The file:// URI a missed local address means as Windows would find it (any case, GBK names
  // on disk, a drive letter through the drive table); empty when there is none. What the user
  // opened resolves wherever it points; what a page opened by itself, only inside the folder
  // its names may reach.
  std::string foundAsWindows(const std::string& asked) const {
    std::string uri = asked;
    const bool framed = hasScheme(uri, web::kGbkFileScheme);
    if (framed) {
      // A GBK-named frame's link to the whole view: the file it names, as a page's own link.
      GCharPtr raw(
          g_uri_unescape_string(uri.c_str() + std::strlen(web::kGbkFileScheme) + 3, nullptr));
      GCharPtr file(raw && raw.get()[0] == '/' ? g_filename_to_uri(raw.get(), nullptr, nullptr)
                                               : nullptr);
      if (!file) return {};
      uri = file.get();
    }
    if (!hasScheme(uri, "file")) return {};
    const std::string target = windowsFileUri(uri);
    GCharPtr path(g_filename_from_uri(target.c_str(), nullptr, nullptr));
    if (!path || path.get()[0] != '/') return {};
    if (target != uri && g_file_test(path.get(), G_FILE_TEST_EXISTS)) return target;
    const bool users = std::find(usersLoads_.begin(), usersLoads_.end(), uri) != usersLoads_.end();
    std::string within = "/";
    if (!users) {
      GCharPtr page(g_filename_from_uri(keptUri_.c_str(), nullptr, nullptr));
      if (!hasScheme(keptUri_, "file") || !page) return {};
      within = posix::namesFolderFor(page.get(), posix::PosixFiles().programDirectory());
    }
    auto found = posix::windowsNames().find(path.get(), within);
    // There as written: nothing else to load, unless it is a GBK name the engine cannot open.
    if (!found || (*found == path.get() && posix::utf::isValid(*found) && !framed)) return {};
    GCharPtr out(g_filename_to_uri(found->c_str(), nullptr, nullptr));
    return out ? std::string(out.get()) : std::string();
  }

  // Not from inside the failure's own signal: the engine is still ending that load.
  void loadFoundInstead(const std::string& missed, const std::string& found) {
    loadFoundInstead(
        found, std::find(usersLoads_.begin(), usersLoads_.end(), missed) != usersLoads_.end());
  }
  void loadFoundInstead(const std::string& found, bool users) {
    loadFound_.disconnect();
    loadFound_ = Glib::signal_idle().connect([this, found, users] {
      if (users) {
        flash::noteUserNavigation(found);
        programUri_ = found;
      }
      GCharPtr path(g_filename_from_uri(found.c_str(), nullptr, nullptr));
      if (path && !posix::utf::isValid(path.get())) {
        loadGbkNamed(path.get());
      } else {
        load(found);
      }
      return false;
    });
  }

  // A file or folder whose name on disk is GBK: the engine reads a file:// address as UTF-8
  // and cannot open it, so the program reads it and gives the page the address it was asked by
  // (its names decoded), where the page's own loads find their files again.
  void loadGbkNamed(const std::string& path) {
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (!uri) return;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      scheduleListing(uri.get());
      return;
    }
    std::string decoded;
    for (std::size_t at = 0; at < path.size();) {
      std::size_t slash = path.find('/', at);
      if (slash == std::string::npos) slash = path.size();
      decoded += codec_.decode(std::string_view(path).substr(at, slash - at));
      if (slash < path.size()) decoded += '/';
      at = slash + 1;
    }
    GCharPtr shown(g_filename_to_uri(decoded.c_str(), nullptr, nullptr));
    gchar* data = nullptr;
    gsize size = 0;
    GStatBuf info;
    if (!shown || g_stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > kLargestGbkNamed ||
        !g_file_get_contents(path.c_str(), &data, &size, nullptr)) {
      showOwnError(platform::displayAddress(uri.get()), "about:blank", "无法显示此网页",
                   "无法读取这个文件。");
      return;
    }
    GBytesPtr bytes(g_bytes_new_take(data, size));
    // No encoding of our own (the engine would take null for UTF-8, over the page's meta):
    // the page's declaration, else the view's default, as for a page it reads itself.
    setUndeclaredCharset(webview::undeclaredCharset(std::string_view(data, size), true));
    GCharPtr type(g_content_type_guess(
        path.c_str(), static_cast<const guchar*>(g_bytes_get_data(bytes.get(), nullptr)), size,
        nullptr));
    GCharPtr mime(type ? g_content_type_get_mime_type(type.get()) : nullptr);
    errorOverride_ = Override::None;
    provisional_ = true;
    webkit_web_view_load_bytes(view_.get(), bytes.get(), mime ? mime.get() : "text/html", "",
                               shown.get());
  }

  // Whether the current history item has an address no page may give itself (the page
  // replaced its own item's address, then its process ended); our page for it then follows.
  bool longHistoryAddress() {
    WebKitBackForwardListItem* item = webkit_back_forward_list_get_current_item(
        webkit_web_view_get_back_forward_list(view_.get()));
    const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
    if (!uri || std::strlen(uri) <= kLongestPageAddress) return false;
    std::string shown = platform::shownAddress(uri);
    const std::size_t kb = std::strlen(uri) / 1024;
    refuseLongAddress_.disconnect();
    refuseLongAddress_ = Glib::signal_idle().connect([this, shown, kb] {
      refuseLongAddress(shown, kb);
      return false;
    });
    return true;
  }

  std::string currentAddressFor(const std::string& uri) const {
    std::string swf = flash::swfAddressOf(uri);
    return platform::shownAddress(swf.empty() ? uri : swf);
  }

  std::shared_ptr<web::SharedContext> shared_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<GtkWidget> frame_;  // the overlay that holds the view, placed in parent_
  std::unique_ptr<web::LoadFeedback> feedback_;
  std::unique_ptr<web::FindBar> findBar_;
  Gtk::Fixed& parent_;
  Rect rect_;
  bool visible_;
  bool enabled_;
  GObjectPtr<GCancellable> cancellable_;
  std::vector<gulong> handlers_;
  gulong historyHandler_ = 0;  // on the view's back-forward list
  sigc::connection followShortcut_;
  sigc::connection showListing_;
  sigc::connection loadFound_;
  std::vector<std::string> usersLoads_;  // the last local addresses the user's actions opened
  sigc::connection refuseLongAddress_;
  bool longAddressEnded_ = false;  // the view ended a page at too long an address, its page due
  posix::IconvCodec codec_;
  std::string listingUri_;  // the folder our listing shows, while it is the view's page

  bool provisional_ = false;
  std::string keptUri_;       // the address after-navigation last reported
  std::string reloadUri_;     // the address to come back to after a crash
  std::string programUri_;    // the program's own navigation, until its policy check
  std::string preloaded_;     // the address preload() loads, until its navigate() comes
  std::string remoteLoad_;    // a web address on its way, until it commits or fails
  std::string diedLoading_;   // the web address on its way when the web process last died
  std::string backSign_;      // what our error page's 返回 opens
  std::string reloadSign_;    // what its 刷新 opens
  std::string reloadTarget_;  // the address it then loads again
  std::string ownPageUri_;    // the address our own page is loading under, until it commits
  Override errorOverride_ = Override::None;
  std::string overrideAddress_;  // the address an error page on about:blank stands for
  webview::CrashRecovery recovery_;
  std::unique_ptr<web::PageDialogs> dialogs_;
  std::unique_ptr<web::LeaveWatch> leaving_;
  bool savingPage_ = false;
  int shortcutHops_ = 0;
  std::vector<std::string> downloads_;  // addresses whose load became a download
};

}  // namespace

std::unique_ptr<platform::WebView> createWebView(Gtk::Fixed& parent,
                                                 const platform::UnitDesign& design) {
  return std::make_unique<GtkWebView>(parent, design);
}

}  // namespace zelmora::gtk
