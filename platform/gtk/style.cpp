#include "platform/gtk/style.h"

#include <gdkmm/screen.h>
#include <glibmm/fileutils.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/stylecontext.h>

#include "zelmora-css.h"

namespace zelmora::gtk {

void applyStyle(const std::string& programDirectory) {
  auto screen = Gdk::Screen::get_default();
  if (!screen) return;
  // The style sheet overrides Adwaita's sizes; another theme underneath could bring minimum
  // sizes of its own, so Adwaita it is.
  // Setting one to the value it has still reloads the theme: set only what differs.
  if (auto settings = Gtk::Settings::get_default()) {
    if (settings->property_gtk_theme_name().get_value() != "Adwaita")
      settings->property_gtk_theme_name() = "Adwaita";
    if (settings->property_gtk_application_prefer_dark_theme().get_value())
      settings->property_gtk_application_prefer_dark_theme() = false;
    if (settings->property_gtk_font_name().get_value() != "Noto Sans CJK SC 9")
      settings->property_gtk_font_name() = "Noto Sans CJK SC 9";
  }
  auto provider = Gtk::CssProvider::create();
  bool loaded = false;
  const std::string path = programDirectory + "/zelmora.css";
  if (!programDirectory.empty() && Glib::file_test(path, Glib::FILE_TEST_IS_REGULAR)) {
    try {
      loaded = provider->load_from_path(path);
    } catch (const Glib::Error& e) {
      g_debug("%s: %s; using the built-in style sheet", path.c_str(), e.what().c_str());
    }
  }
  if (!loaded) {
    provider = Gtk::CssProvider::create();
    try {
      provider->load_from_data(kStyleSheet);
    } catch (const Glib::Error& e) {
      g_warning("built-in style sheet: %s", e.what().c_str());
      return;
    }
  }
  Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace zelmora::gtk
