#pragma once
// Saving what a view shows, and asking where files go.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <gtkmm/filechooserdialog.h>

#include <cstddef>
#include <memory>
#include <string>

namespace zelmora::gtk::web {

// The question where a file goes, not shown yet: starting in the home folder, asking before
// it replaces a file, modal. near: a widget of the window it belongs to (may be null).
std::unique_ptr<Gtk::FileChooserDialog> makeSaveDialog(GtkWidget* near, const std::string& title,
                                                       const std::string& suggested);

// Asks where to put a file, starting in the home folder and asking before it replaces one;
// empty when the user cancels. near: a widget of the window the dialog belongs to.
std::string askSaveName(GtkWidget* near, const std::string& title, const std::string& suggested);

// Writes data as the whole file at path: into a new file beside it, renamed over it once
// complete, so a failure (a full disk, a folder that cannot be written) leaves no partial file
// and keeps what was there. False with the reason in why on failure.
bool writeWholeFile(const std::string& path, const char* data, std::size_t length,
                    std::string* why);

// "保存文件失败！" in the program's error box (title "错误", the error icon), over the window of
// near (may be null); returns when the user closes it.
void sayNotSaved(GtkWidget* near);

// Lets a download that has not started writing go to path through a hidden file in the same
// folder, renamed to path once complete; removed, and the failure said, when it fails. A
// folder that takes no file cancels the download at once and says so.
void downloadInto(WebKitDownload* download, const std::string& path, GtkWidget* near);

// "网页另存": asks for a name, then saves the page as a browser does: the page's own bytes,
// a web archive for a name ending in .mht or .mhtml, a movie as the movie itself. A failure
// leaves no file behind and says so (sayNotSaved). Nothing happens when the view shows nothing. The
// save may end after this returns; cancelling cancellable drops it.
void savePage(WebKitWebView* view, GCancellable* cancellable);

}  // namespace zelmora::gtk::web
