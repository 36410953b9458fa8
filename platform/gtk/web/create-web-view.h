#pragma once
// The WebKitGTK web view, placed in a Gtk::Fixed by the GTK toolkit.

#include <gtkmm/fixed.h>

#include <memory>

#include "platform/web-view.h"

namespace zelmora::gtk {

// Both views of the program share one web context (schemes, languages) made on first use.
std::unique_ptr<platform::WebView> createWebView(Gtk::Fixed& parent,
                                                 const platform::UnitDesign& design);

}  // namespace zelmora::gtk
