// The tray icon. Where the session runs a StatusNotifierWatcher (KDE, GNOME with the
// AppIndicator extension, newer panels) the icon is a StatusNotifierItem on the session bus;
// otherwise an XEmbed status icon for X11 trays. GtkStatusIcon is deprecated but it is still
// what X11 trays embed, and it costs nothing without a host.

#include "platform/gtk/tray.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include "platform/gtk/glib-handles.h"
#include "platform/gtk/pictures.h"
#include "platform/gtk/units.h"

// The GtkStatusIcon calls below are deprecated; the warnings stay off until the matching macro at
// the end.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace zelmora::gtk {

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// Registration passes only a bus name, so hosts look for the item at this conventional path.
constexpr const char* kItemPath = "/StatusNotifierItem";
// start() parses this and exports its interface; a property added here also needs an answer in
// onProperty().
constexpr const char* kItemXml = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

using ErrorPtr = GErrorPtr;

void setPicture(GtkStatusIcon* icon, int size) {
  Glib::RefPtr<Gdk::Pixbuf> mark = renderPicture(platform::Picture::ProductMark, size);
  gtk_status_icon_set_from_pixbuf(icon, mark->gobj());
}

// The mark at a few sizes as StatusNotifierItem pixmaps: ARGB32, straight alpha, bytes in
// network order.
GVariant* markPixmaps() {
  // Cairo stores colours multiplied by alpha, while the protocol wants them straight, so each
  // pixel is divided back out.
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  for (int size : {16, 22, 32, 48}) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
    drawPicture(Cairo::Context::create(surface), platform::Picture::ProductMark, size);
    // Finishes pending drawing before the pixels are read directly.
    surface->flush();
    const unsigned char* data = surface->get_data();
    const int stride = surface->get_stride();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
      // Rows are stepped by the stride, which may exceed size * 4. Reading whole 32-bit words and
      // shifting gives alpha, red, green and blue in that order whatever the machine's byte order.
      const auto* row = reinterpret_cast<const guint32*>(data + y * stride);
      for (int x = 0; x < size; ++x) {
        const guint32 p = row[x];
        const guint a = p >> 24;
        auto straight = [a](guint c) {
          // Rounds to the nearest value: alpha 128 with a stored 64 gives (64 * 255 + 64) / 128 =
          // 128. Alpha 0 has no colour to recover and would divide by zero.
          return a ? static_cast<char>((c * 255 + a / 2) / a) : '\0';
        };
        bytes += static_cast<char>(a);
        bytes += straight((p >> 16) & 0xff);
        bytes += straight((p >> 8) & 0xff);
        bytes += straight(p & 0xff);
      }
    }
    // The array copies the bytes, so the string can go at the end of each round; the builder takes
    // over the floating reference through the @ in its format.
    GVariant* pixels =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
    g_variant_builder_add(&pixmaps, "(ii@ay)", size, size, pixels);
  }
  return g_variant_builder_end(&pixmaps);
}

// Whether the session bus has a StatusNotifierWatcher now.
bool hasWatcher(GDBusConnection* bus) {
  // Blocks for at most 1000 ms. A failed or timed-out call gives no reply and counts as no
  // watcher.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kWatcher), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr,
      nullptr);
  gboolean present = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &present);
    g_variant_unref(reply);
  }
  return present;
}

}  // namespace

// Owns the status icon. Its signal handlers carry this struct as their data, which is how the
// destructor finds them; they go first, so that hiding the icon cannot call back into the tray.
struct GtkTray::Icon {
  GtkTray* owner = nullptr;
  GtkStatusIcon* icon = nullptr;
  ~Icon() {
    if (!icon) return;
    g_signal_handlers_disconnect_matched(icon, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, this);
    gtk_status_icon_set_visible(icon, FALSE);
    g_object_unref(icon);
  }
};

// Comes up in steps: start() exports the object and asks for the bus name, onNameAcquired() sets
// acquired, registerWithWatcher() leaves a call in pending, and onRegistered() sets registered.
// Only the last of these makes hostShowsIcon() count the item.
struct GtkTray::Item {
  GtkTray* owner = nullptr;
  GDBusConnection* bus = nullptr;
  GDBusNodeInfo* node = nullptr;
  GCancellable* pending = nullptr;  // the registration under way
  guint object = 0;
  guint name = 0;
  bool acquired = false;
  bool registered = false;
  std::string service;
  std::string tip;

  // Cancelling comes first, so that the late reply ends in onRegistered() without touching this
  // item. The bus reference goes last because unregistering the object still needs it.
  ~Item() {
    if (pending) {
      g_cancellable_cancel(pending);
      g_object_unref(pending);
    }
    if (name) g_bus_unown_name(name);
    if (object) g_dbus_connection_unregister_object(bus, object);
    if (node) g_dbus_node_info_unref(node);
    if (bus) g_object_unref(bus);
  }

  static void onMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* method, GVariant*, GDBusMethodInvocation* invocation,
                       gpointer data) {
    auto* item = static_cast<Item*>(data);
    // The empty reply goes out before the event is raised, so the host does not wait for the
    // handler. The item is not used after the raise, since a handler may call remove() and destroy
    // it.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // KDE activates on a left click and asks for the context menu on a right click.
    const std::string m = method;
    // SecondaryActivate and Scroll stay Other.
    platform::TrayAction action = platform::TrayAction::Other;
    if (m == "Activate") action = platform::TrayAction::LeftClick;
    if (m == "ContextMenu") action = platform::TrayAction::RightClick;
    item->owner->event.raise(action);
  }

  static GVariant* onProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                              const gchar* property, GError**, gpointer data) {
    // Title and ToolTip are both answered from tip, so tip must be current before a host is told
    // to read them again.
    auto* item = static_cast<Item*>(data);
    const std::string p = property;
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string("zelmora");
    if (p == "Title") return g_variant_new_string(item->tip.c_str());
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    if (p == "IconName") return g_variant_new_string("");
    // Drawn afresh for each read; nothing is cached.
    if (p == "IconPixmap") return markPixmaps();
    if (p == "ToolTip") {
      return g_variant_new("(s@a(iiay)ss)", "",
                           g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                           item->tip.c_str(), "");
    }
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    // The property's type demands a valid object path, so it cannot be left blank; this code
    // exports no menu there.
    if (p == "Menu") return g_variant_new_object_path("/NO_DBUSMENU");
    return nullptr;
  }

  // The host shows the item once the watcher has answered the registration.
  void registerWithWatcher() {
    // At most one registration is under way: an earlier one is cancelled, and its callback returns
    // without changing any state.
    if (pending) {
      g_cancellable_cancel(pending);
      g_object_unref(pending);
    }
    pending = g_cancellable_new();
    g_dbus_connection_call(bus, kWatcher, "/StatusNotifierWatcher", kWatcher,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", service.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, pending, &Item::onRegistered, this);
  }

  static void onRegistered(GObject* source, GAsyncResult* result, gpointer data) {
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
    ErrorPtr error(raw);
    // A cancelled call belongs to an item that is gone or registering anew.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    // The item is looked at only past the cancellation check, because a cancelled call may outlive
    // it.
    auto* item = static_cast<Item*>(data);
    // Cleared on failure too, so that a later useItem() can try again.
    g_clear_object(&item->pending);
    item->registered = reply != nullptr;
    if (reply) g_variant_unref(reply);
    item->owner->refresh();
  }

  static void onNameAcquired(GDBusConnection*, const gchar*, gpointer data);

  // Returns false when the interface cannot be parsed or exported, and useItem() then falls back
  // to the X11 icon. True means only that the name was asked for; the rest follows from the main
  // loop.
  bool start() {
    GError* raw = nullptr;
    node = g_dbus_node_info_new_for_xml(kItemXml, &raw);
    ErrorPtr parse(raw);
    if (!node) return false;
    static const GDBusInterfaceVTable vtable = {onMethod, onProperty, nullptr, {}};
    raw = nullptr;
    // Exported before the name is requested, so the properties can be read as soon as a host
    // learns of the service.
    object = g_dbus_connection_register_object(bus, kItemPath, node->interfaces[0], &vtable, this,
                                               nullptr, &raw);
    ErrorPtr registration(raw);
    if (!object) return false;
    // The process id keeps names apart between running copies: process 4321 asks for
    // org.kde.StatusNotifierItem-4321-1.
    service = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    name = g_bus_own_name_on_connection(bus, service.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                        onNameAcquired, nullptr, this, nullptr);
    return true;
  }

  void setTip(const std::string& text) {
    // A new item already has the tray's tip, so its first setTip() from useItem() sends no
    // signals.
    if (text == tip) return;
    tip = text;
    g_dbus_connection_emit_signal(bus, nullptr, kItemPath, "org.kde.StatusNotifierItem",
                                  "NewToolTip", nullptr, nullptr);
    g_dbus_connection_emit_signal(bus, nullptr, kItemPath, "org.kde.StatusNotifierItem", "NewTitle",
                                  nullptr, nullptr);
  }
};

// Started by the first show() and kept through remove(), so present stays current while no icon is
// shown.
struct GtkTray::Watcher {
  GtkTray* owner = nullptr;
  GDBusConnection* bus = nullptr;
  guint watch = 0;
  bool present = false;

  ~Watcher() {
    if (watch) g_bus_unwatch_name(watch);
    if (bus) g_object_unref(bus);
  }

  // Watches the session bus for a watcher from now on: a panel that starts (or restarts) after
  // the program gets the item, one that quits leaves the X11 icon in its place.
  static std::unique_ptr<Watcher> start(GtkTray* owner) {
    auto w = std::make_unique<Watcher>();
    w->owner = owner;
    GError* raw = nullptr;
    w->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    ErrorPtr error(raw);
    // Without a session bus the object is still returned, with present false. The tray then uses
    // the X11 icon, and later show() calls do not try the bus again.
    if (!w->bus) return w;
    // Asked synchronously because show() must choose at once, while the callbacks below arrive
    // only from the main loop.
    w->present = hasWatcher(w->bus);
    w->watch = g_bus_watch_name_on_connection(
        w->bus, kWatcher, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
          auto* self = static_cast<Watcher*>(data);
          self->present = true;
          // Also called for a watcher that was already there; useItem() can be repeated without
          // registering twice.
          if (self->owner->shown_) self->owner->useItem();
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
          auto* self = static_cast<Watcher*>(data);
          self->present = false;
          GtkTray* tray = self->owner;
          // The item keeps its object and bus name. Clearing this flag is what lets useItem()
          // register it with the next watcher.
          if (tray->item_) tray->item_->registered = false;
          if (tray->shown_) tray->useIcon();
          // useIcon() returns early where there is no X11, so the loss of the host has to be
          // reported here. If it was reported already, this does nothing.
          tray->refresh();
        },
        w.get(), nullptr);
    return w;
  }
};

// The name and the watcher can come in either order. With no watcher yet, acquired is only noted,
// and useItem() registers once one appears.
void GtkTray::Item::onNameAcquired(GDBusConnection*, const gchar*, gpointer data) {
  auto* item = static_cast<Item*>(data);
  item->acquired = true;
  if (item->owner->watcher_ && item->owner->watcher_->present) item->registerWithWatcher();
}

// Defined here, where Icon, Item and Watcher are complete types, as their unique_ptr members need.
// The item and the icon are destroyed before the watcher, in reverse order of declaration.
GtkTray::GtkTray() = default;
GtkTray::~GtkTray() = default;

// May be called again while shown, to change the tip.
void GtkTray::show(const std::string& tip) {
  shown_ = true;
  tip_ = tip;
  if (!watcher_) watcher_ = Watcher::start(this);
  if (watcher_->present) {
    useItem();
  } else {
    useIcon();
  }
}

void GtkTray::useItem() {
  if (!item_) {
    auto item = std::make_unique<Item>();
    item->owner = this;
    // The item holds its own reference to the bus and drops it in its destructor.
    item->bus = G_DBUS_CONNECTION(g_object_ref(watcher_->bus));
    item->tip = tip_;
    if (!item->start()) {
      // The half-started item is destroyed on return, and its destructor undoes whatever start()
      // had done.
      useIcon();
      return;
    }
    item_ = std::move(item);
  } else if (item_->acquired && !item_->registered && !item_->pending) {
    // Reached only when nothing else will register the item: before the name is acquired
    // onNameAcquired() does it, and a pending call is left to finish.
    item_->registerWithWatcher();
  }
  item_->setTip(tip_);
  // A desktop with both kinds of host would show the icon twice.
  if (icon_) gtk_status_icon_set_visible(icon_->icon, FALSE);
  // A new item is not registered yet, so replacing an embedded X11 icon reports the host as gone
  // until the watcher answers.
  refresh();
}

void GtkTray::useIcon() {
  // XEmbed trays exist only on X11; elsewhere GtkStatusIcon has nothing to draw into.
  if (!icon_ && !displayIsX11()) return;
  if (!icon_) {
    // Made once and then only hidden or shown, so the handlers are connected a single time.
    icon_ = std::make_unique<Icon>();
    icon_->owner = this;
    icon_->icon = gtk_status_icon_new();
    setPicture(icon_->icon, 22);
    g_signal_connect(
        icon_->icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer data) {
          static_cast<Icon*>(data)->owner->event.raise(platform::TrayAction::LeftClick);
        }),
        icon_.get());
    g_signal_connect(
        icon_->icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer data) {
          static_cast<Icon*>(data)->owner->event.raise(platform::TrayAction::RightClick);
        }),
        icon_.get());
    g_signal_connect(
        icon_->icon, "button-press-event",
        G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* press, gpointer data) -> gboolean {
          // Left and right presses come back as activate and popup-menu.
          if (press->button != 1 && press->button != 3) {
            // The middle button, for example, is button 2 and arrives here.
            static_cast<Icon*>(data)->owner->event.raise(platform::TrayAction::Other);
          }
          // Lets GTK go on to emit activate or popup-menu for the same press.
          return FALSE;
        }),
        icon_.get());
    g_signal_connect(icon_->icon, "size-changed",
                     G_CALLBACK(+[](GtkStatusIcon* icon, gint size, gpointer) -> gboolean {
                       // Redrawn at the tray's own size, with 22 again when the size given is not
                       // positive.
                       setPicture(icon, size > 0 ? size : 22);
                       // Tells GTK that the picture fits the new size, so it does not scale it.
                       return TRUE;
                     }),
                     icon_.get());
    // An X11 tray that starts after the program, or quits, (un)embeds the icon by itself.
    g_signal_connect(icon_->icon, "notify::embedded",
                     G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                       static_cast<Icon*>(data)->owner->refresh();
                     }),
                     icon_.get());
  }
  gtk_status_icon_set_tooltip_text(icon_->icon, tip_.c_str());
  gtk_status_icon_set_title(icon_->icon, tip_.c_str());
  gtk_status_icon_set_visible(icon_->icon, TRUE);
  refresh();
}

void GtkTray::remove() {
  // Our own doing, not a host that went: nothing to tell.
  shown_ = false;
  // Cleared along with shown_ before the icon is hidden: should hiding it lead to refresh(), both
  // sides are false and nothing is raised.
  told_ = false;
  // The item leaves the bus, so the host drops it; the next show registers it anew.
  item_.reset();
  if (icon_) gtk_status_icon_set_visible(icon_->icon, FALSE);
}

bool GtkTray::shown() const { return shown_; }

// True only with evidence of a host: an accepted registration, or an X11 icon both visible and
// embedded in a tray. shown() tells merely what the program asked for.
bool GtkTray::hostShowsIcon() const {
  if (!shown_) return false;
  if (item_ && item_->registered) return true;
  return icon_ && gtk_status_icon_get_visible(icon_->icon) &&
         gtk_status_icon_is_embedded(icon_->icon);
}

void GtkTray::refresh() {
  const bool now = hostShowsIcon();
  if (now == told_) return;
  // Stored before raising, so a handler that calls back into the tray does not cause the same
  // change to be raised again.
  told_ = now;
  hostChanged.raise();
}

}  // namespace zelmora::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
