// The tray icon: an XEmbed status icon, where a tray host is running. GtkStatusIcon is
// deprecated but it is still what X11 trays embed, and it costs nothing without a host.

#include <gtk/gtk.h>

#include "platform/gtk/pictures.h"
#include "platform/gtk/tray.h"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace zelmora::gtk {

struct GtkTray::Icon {
  GtkStatusIcon* icon = nullptr;
  ~Icon() {
    if (icon) {
      g_signal_handlers_disconnect_matched(icon, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                           this);
      gtk_status_icon_set_visible(icon, FALSE);
      g_object_unref(icon);
    }
  }
  GtkTray* owner = nullptr;
};

namespace {

void setPicture(GtkStatusIcon* icon, int size) {
  Glib::RefPtr<Gdk::Pixbuf> mark = renderPicture(platform::Picture::ProductMark, size);
  gtk_status_icon_set_from_pixbuf(icon, mark->gobj());
}

}  // namespace

GtkTray::GtkTray() = default;
GtkTray::~GtkTray() = default;

void GtkTray::show(const std::string& tip) {
  if (!icon_) {
    icon_ = std::make_unique<Icon>();
    icon_->owner = this;
    icon_->icon = gtk_status_icon_new();
    setPicture(icon_->icon, 22);
    g_signal_connect(icon_->icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer data) {
                       static_cast<Icon*>(data)->owner->event.raise(platform::TrayAction::LeftClick);
                     }),
                     icon_.get());
    g_signal_connect(icon_->icon, "popup-menu",
                     G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer data) {
                       static_cast<Icon*>(data)->owner->event.raise(
                           platform::TrayAction::RightClick);
                     }),
                     icon_.get());
    g_signal_connect(icon_->icon, "button-press-event",
                     G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* press, gpointer data) -> gboolean {
                       // Left and right presses come back as activate and popup-menu.
                       if (press->button != 1 && press->button != 3) {
                         static_cast<Icon*>(data)->owner->event.raise(platform::TrayAction::Other);
                       }
                       return FALSE;
                     }),
                     icon_.get());
    g_signal_connect(icon_->icon, "size-changed",
                     G_CALLBACK(+[](GtkStatusIcon* icon, gint size, gpointer) -> gboolean {
                       setPicture(icon, size > 0 ? size : 22);
                       return TRUE;
                     }),
                     icon_.get());
  }
  gtk_status_icon_set_tooltip_text(icon_->icon, tip.c_str());
  gtk_status_icon_set_title(icon_->icon, tip.c_str());
  gtk_status_icon_set_visible(icon_->icon, TRUE);
  shown_ = true;
}

void GtkTray::remove() {
  if (icon_) gtk_status_icon_set_visible(icon_->icon, FALSE);
  shown_ = false;
}

bool GtkTray::shown() const { return shown_; }

bool GtkTray::embedded() const {
  return icon_ && shown_ && gtk_status_icon_is_embedded(icon_->icon);
}

}  // namespace zelmora::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
