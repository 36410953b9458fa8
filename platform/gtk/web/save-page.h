#pragma once
// Saving what a view shows, and asking where files go.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace zelmora::gtk::web {

// Asks where to put a file, starting in the home folder and asking before it replaces one;
// empty when the user cancels. near: a widget of the window the dialog belongs to.
std::string askSaveName(GtkWidget* near, const std::string& title, const std::string& suggested);

// "网页另存": asks for a name, then saves the page as a browser does: the page's own bytes,
// a web archive for a name ending in .mht or .mhtml, a movie as the movie itself. A failure
// leaves no file behind. Nothing happens when the view shows nothing. The save may end after
// this returns; cancelling cancellable drops it.
void savePage(WebKitWebView* view, GCancellable* cancellable);

}  // namespace zelmora::gtk::web
