#pragma once
// The program's message box as GTK draws it, for the toolkit's MessageBox and for the web view's
// own failures (a page save that could not be written).

#include <gtk/gtk.h>

#include <string>

namespace zelmora::gtk {

// Shows text (plain, not markup) under title in a box with the viewer's own "确定" button, the
// error icon when error is set, above parent when parent is shown; returns once it closes. The
// box holds no grab: the program's windows, its menu and 退出 stay in reach meanwhile.
void runMessageDialog(GtkWindow* parent, const std::string& text, const std::string& title,
                      bool error);

}  // namespace zelmora::gtk
