// The file dialog: settings kept between uses, a Gtk::FileChooserDialog made for each showing.

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>

#include <set>

#include "platform/gtk/file-patterns.h"
#include "platform/gtk/units.h"

namespace zelmora::gtk {
namespace {

// All globs of one field go into a single filter, so "*.htm;*.html" is one entry in the dialog and
// matches either extension.
Glib::RefPtr<Gtk::FileFilter> makeFilter(const std::string& name, const std::string& patterns) {
  auto filter = Gtk::FileFilter::create();
  filter->set_name(name);
  for (const std::string& glob : globsFor(patterns)) filter->add_pattern(glob);
  return filter;
}

class FileDialogUnit : public platform::FileDialog {
 public:
  FileDialogUnit(platform::Window& owner, const std::string& filter,
                 const std::string& alternateFilter)
      : owner_(owner), filter_(filter), alternateFilter_(alternateFilter) {}

  Kind kind() const override { return kind_; }
  void setKind(Kind kind) override { kind_ = kind; }
  std::string title() const override { return title_; }
  void setTitle(const std::string& title) override { title_ = title; }
  std::string filter() const override { return filter_; }
  void setFilter(const std::string& filter) override { filter_ = filter; }
  std::string fileName() const override { return fileName_; }
  void setFileName(const std::string& fileName) override { fileName_ = fileName; }
  std::string alternateFilter() const override { return alternateFilter_; }
  void setAlternateFilter(const std::string& filter) override { alternateFilter_ = filter; }

  // Runs the dialog in its own main loop and returns once the user has answered. True means
  // fileName_ holds the chosen path; on false it is empty, so a preset name does not survive a
  // cancelled showing and has to be set again.
  bool show() override {
    const bool save = kind_ == Kind::Save;
    Gtk::FileChooserDialog dialog(
        platform::shownTitle(kind_, title_),
        save ? Gtk::FILE_CHOOSER_ACTION_SAVE : Gtk::FILE_CHOOSER_ACTION_OPEN);
    if (Gtk::Window* parent = gtkWindowOf(owner_); parent && parent->get_visible()) {
      dialog.set_transient_for(*parent);
    }
    dialog.set_modal(true);
    dialog.add_button("取消", Gtk::RESPONSE_CANCEL);
    dialog.add_button(save ? "保存" : "打开", Gtk::RESPONSE_ACCEPT);
    dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
    dialog.set_local_only(true);
    if (save) dialog.set_do_overwrite_confirmation(true);

    // Shared by both addFilters() calls: the first filter under a name wins, and an alternate
    // entry repeating that name is left out.
    std::set<std::string> names;
    auto addFilters = [&](const std::string& text) {
      for (const auto& [name, pattern] : platform::parseFilter(text)) {
        if (!names.insert(name).second) continue;
        dialog.add_filter(makeFilter(name, pattern));
      }
    };
    addFilters(filter_);
    if (save) addFilters(alternateFilter_);

    if (!fileName_.empty()) {
      const std::string folder = Glib::path_get_dirname(fileName_);
      const std::string base = Glib::path_get_basename(fileName_);
      // A bare "movie.swf" has the folder ".", which would pass the directory test; the absolute
      // check keeps it from sending the dialog to the working directory.
      if (Glib::path_is_absolute(fileName_) && Glib::file_test(folder, Glib::FILE_TEST_IS_DIR)) {
        dialog.set_current_folder(folder);
      }
      // A name to save under need not exist yet, so only its last part is filled in: "/a/b.swf"
      // gives "b.swf". When opening, a missing file is not preselected, though its folder may
      // still be shown.
      if (save) {
        dialog.set_current_name(base);
      } else if (Glib::file_test(fileName_, Glib::FILE_TEST_EXISTS)) {
        dialog.set_filename(fileName_);
      }
    }

    const bool confirmed = dialog.run() == Gtk::RESPONSE_ACCEPT;
    const std::string chosen = confirmed ? dialog.get_filename() : std::string();
    dialog.hide();
    fileName_ = chosen;
    // An accepted dialog that yields no local path counts as cancelled too.
    return !chosen.empty();
  }

 private:
  // Kept by reference, so the window must outlive this object.
  platform::Window& owner_;
  Kind kind_ = Kind::Open;
  std::string title_;
  std::string filter_;
  std::string fileName_;
  std::string alternateFilter_;
};

}  // namespace

std::unique_ptr<platform::FileDialog> makeFileDialog(platform::Window& owner,
                                                     const std::string& filter,
                                                     const std::string& alternateFilter) {
  return std::make_unique<FileDialogUnit>(owner, filter, alternateFilter);
}

}  // namespace zelmora::gtk
