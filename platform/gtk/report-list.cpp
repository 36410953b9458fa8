// The report list: a tree view over a list store in a scrolled window. Fixed-height mode, so
// that rows are never measured one by one; and a run of many inserts within one event (a
// playlist file of hundreds of thousands of rows, loaded row by row) goes into the store while
// the view is detached from it, the view taking it back before it next draws.

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/treeview.h>

#include <glibmm/main.h>

#include "platform/gtk/units.h"
#include "platform/posix/utf.h"

namespace zelmora::gtk {
namespace {

// Inserts within one event beyond which the view lets go of the store.
constexpr int kBurst = 256;
// Bytes of a title a row shows.
constexpr std::size_t kShownBytes = 1024;

class Columns : public Gtk::TreeModel::ColumnRecord {
 public:
  Columns() {
    add(title);
    add(whole);
  }
  // What the row shows: the title, or the start of a longer one.
  Gtk::TreeModelColumn<Glib::ustring> title;
  // The whole title where it is longer than what is shown, else nothing.
  Gtk::TreeModelColumn<Glib::ustring> whole;
};

class ReportListUnit : public UnitBase<platform::ReportList> {
 public:
  ReportListUnit(UnitFixed& parent, const platform::UnitDesign& design,
                 const std::vector<platform::ReportColumn>& columns)
      : UnitBase(parent, design), store_(Gtk::ListStore::create(columns_)) {
    auto holder = std::make_unique<Gtk::EventBox>();
    holder->set_visible_window(true);
    holder->get_style_context()->add_class("zelmora-unit");
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->get_style_context()->add_class("zelmora-list");
    scrolled->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scrolled->set_shadow_type(Gtk::SHADOW_IN);
    scrolled->set_overlay_scrolling(false);
    view_ = Gtk::make_managed<Gtk::TreeView>(store_);
    view_->set_headers_visible(true);
    view_->set_enable_search(false);
    view_->get_selection()->set_mode(Gtk::SELECTION_SINGLE);
    bool first = true;
    for (const auto& c : columns) {
      auto* column = Gtk::make_managed<Gtk::TreeViewColumn>(c.title);
      auto* cell = Gtk::make_managed<Gtk::CellRendererText>();
      cell->property_ellipsize() = Pango::ELLIPSIZE_END;
      cell->set_padding(3, 0);
      column->pack_start(*cell, true);
      if (first) column->add_attribute(cell->property_text(), columns_.title);
      column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
      column->set_fixed_width(std::max(c.width, 1));
      column->set_resizable(true);
      view_->append_column(*column);
      first = false;
    }
    view_->set_fixed_height_mode(true);
    scrolled->add(*view_);
    view_->show();
    holder->add(*scrolled);
    scrolled->show();

    core_.track(view_->signal_row_activated().connect(
        [this](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { rowActivated.raise(); }));
    Gtk::EventBox& box = *holder;
    core_.track(view_->signal_button_press_event().connect(
        [this, &box](GdkEventButton* event) {
          if (event->button == 3 && event->type == GDK_BUTTON_PRESS) {
            const platform::Point p = pointIn(box, event->x_root, event->y_root);
            rightButtonDown.raise(p.x, p.y, modifiersOf(event->state));
          }
          return false;
        },
        false));
    core_.attach(std::move(holder));
  }

  ~ReportListUnit() override { settle_.disconnect(); }

  int rowCount() const override { return count_; }

  std::string title(int row) const override {
    if (row < 0 || row >= count_) return {};
    const Gtk::TreeModel::Row r = *iterAt(row);
    Glib::ustring whole = r[columns_.whole];
    if (!whole.empty()) return whole;
    Glib::ustring text = r[columns_.title];
    return text;
  }

  void insertRow(int position, const std::string& title, int) override {
    const bool inside = position >= 0 && position < count_;
    noteInsert();
    // Detached, the view keeps no selection: ours moves down with its row.
    if (detached_ && inside && position <= heldSelection_) ++heldSelection_;
    Gtk::TreeModel::iterator it = inside ? store_->insert(iterAt(position)) : store_->append();
    if (title.size() > kShownBytes) {
      (*it)[columns_.title] = posix::utf::shownPrefix(title, kShownBytes);
      (*it)[columns_.whole] = title;
    } else {
      (*it)[columns_.title] = title;
    }
    ++count_;
  }

  void deleteRow(int row) override {
    if (row < 0 || row >= count_) return;
    if (detached_) {
      if (row == heldSelection_) {
        heldSelection_ = -1;
      } else if (row < heldSelection_) {
        --heldSelection_;
      }
    }
    store_->erase(iterAt(row));
    --count_;
  }

  void clear() override {
    // Cleared while detached, so the view does not follow each row's removal.
    if (detached_) {
      heldSelection_ = -1;
      store_->clear();
    } else {
      view_->unset_model();
      store_->clear();
      view_->set_model(store_);
    }
    count_ = 0;
  }

  int selection() const override {
    if (detached_) return heldSelection_;
    auto it = view_->get_selection()->get_selected();
    if (!it) return -1;
    return store_->get_path(it).front();
  }

  void setSelection(int row) override {
    if (detached_) {
      heldSelection_ = row >= 0 && row < count_ ? row : -1;
      return;
    }
    if (row < 0 || row >= count_) {
      view_->get_selection()->unselect_all();
      return;
    }
    view_->set_cursor(Gtk::TreeModel::Path(iterAt(row)));
  }

 private:
  void noteInsert() {
    if (!settle_.connected()) {
      // Runs once the current event is over, before the next redraw.
      settle_ = Glib::signal_idle().connect(
          [this] {
            burst_ = 0;
            if (detached_) reattach();
            return false;
          },
          Glib::PRIORITY_HIGH_IDLE);
    }
    if (!detached_ && ++burst_ > kBurst) {
      heldSelection_ = selection();
      view_->unset_model();
      detached_ = true;
    }
  }

  void reattach() {
    view_->set_model(store_);
    detached_ = false;
    if (heldSelection_ >= 0 && heldSelection_ < count_) {
      view_->get_selection()->select(Gtk::TreeModel::Path(iterAt(heldSelection_)));
    }
    heldSelection_ = -1;
  }

  Gtk::TreeModel::iterator iterAt(int row) const {
    return store_->children()[static_cast<Gtk::TreeModel::Children::size_type>(row)];
  }

  Columns columns_;
  Glib::RefPtr<Gtk::ListStore> store_;
  Gtk::TreeView* view_ = nullptr;
  int count_ = 0;
  int burst_ = 0;
  bool detached_ = false;
  int heldSelection_ = -1;
  sigc::connection settle_;
};

}  // namespace

std::unique_ptr<platform::ReportList> makeReportList(
    UnitFixed& parent, const platform::UnitDesign& design,
    const std::vector<platform::ReportColumn>& columns) {
  return std::make_unique<ReportListUnit>(parent, design, columns);
}

}  // namespace zelmora::gtk
