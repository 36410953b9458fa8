// The report list: a tree view over a model of our own, a flat vector of titles, in a scrolled
// window. The view asks the model only for the rows it draws, and in fixed-height mode never
// measures rows one by one. A run of many inserts within one event (a playlist file of hundreds
// of thousands of rows) goes into the vector while the view is detached, the view taking the
// model back, in one walk, before it next draws.

#include <gtk/gtk.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/treeview.h>

#include <glibmm/main.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string_view>

#include "platform/gtk/glib-handles.h"
#include "platform/gtk/units.h"
#include "platform/posix/utf.h"

namespace zelmora::gtk {
namespace {

// Inserts within one event beyond which the view lets go of the model.
constexpr int kBurst = 256;
// Bytes of a title a row shows.
constexpr std::size_t kShownBytes = 1024;

// ---- The titles: spans of the texts they came in, a file's rows sharing its one text. ----

class Titles {
 public:
  std::size_t size() const { return rows_.size(); }
  // The view points into the stored text and holds until that text's last row is erased or the
  // list is cleared.
  std::string_view at(std::size_t row) const { return {rows_[row].data, rows_[row].size}; }

  // A single title gets a text of its own, with a row count of 1.
  void insert(std::size_t at, const std::string& title) {
    const std::uint32_t text = keep(std::make_unique<std::string>(title), 1);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at),
                 Row{texts_[text].text->data(), title.size(), text});
  }

  void insert(std::size_t at, platform::TextRows block) {
    // A text without rows must not be kept: erase() frees a text when its last row goes, and this
    // one would have none.
    if (block.rows.empty()) return;
    auto owned = std::make_unique<std::string>(std::move(block.text));
    // Taken before owned is moved away. Moving the unique_ptr does not move the string, so the
    // address holds even for a short string stored inside the string object.
    const char* base = owned->data();
    const std::uint32_t text = keep(std::move(owned), block.rows.size());
    std::vector<Row> made;
    made.reserve(block.rows.size());
    // Spans are offsets into the one text: for "ab\ncd" the spans {0, 2} and {3, 2} become the
    // rows "ab" and "cd", with no copy of either.
    for (const platform::TextRows::Span& span : block.rows)
      made.push_back(Row{base + span.offset, span.size, text});
    // Into an empty list the finished vector is moved whole instead of being copied row by row.
    if (rows_.empty()) {
      rows_ = std::move(made);
    } else {
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), made.begin(), made.end());
    }
  }

  void erase(std::size_t row) {
    // Read first, as the row is gone after the erase.
    const std::uint32_t text = rows_[row].text;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
    // A text goes once the last of its rows has.
    if (--texts_[text].rows == 0) {
      // Only the slot's content goes. The slot stays in texts_, since other rows hold their texts
      // by index and a shift would turn them to the wrong one.
      texts_[text].text.reset();
      free_.push_back(text);
    }
  }

  void clear() {
    rows_.clear();
    texts_.clear();
    free_.clear();
  }

 private:
  struct Row {
    // Not owned, and not ended by a zero byte: size alone says where the title stops.
    const char* data;
    std::size_t size;
    std::uint32_t text;  // index in texts_
  };
  struct Text {
    std::unique_ptr<std::string> text;  // its own allocation: rows point into it
    // How many entries of rows_ point into this text; erase() counts it down.
    std::size_t rows = 0;
  };

  // Stores a text and answers its slot, taking a freed one first: with three slots and slot 1 free
  // it answers 1, with none free it appends slot 3. rows must equal the number of rows the caller
  // then adds.
  std::uint32_t keep(std::unique_ptr<std::string> text, std::size_t rows) {
    std::uint32_t at;
    if (!free_.empty()) {
      at = free_.back();
      free_.pop_back();
    } else {
      at = static_cast<std::uint32_t>(texts_.size());
      texts_.emplace_back();
    }
    texts_[at] = Text{std::move(text), rows};
    return at;
  }

  std::vector<Row> rows_;
  std::vector<Text> texts_;
  // Slots of texts_ whose text has been released, ready for keep().
  std::vector<std::uint32_t> free_;
};

// ---- The model: one string column over the titles, a list with no children. ----

struct RowModel {
  // Must stay the first member: GObject and the casts here treat a pointer to the object as a
  // pointer to this struct.
  GObject parent;
  Titles rows;
};
struct RowModelClass {
  GObjectClass parent;
};

// Declared ahead because the type macro below names it.
void row_model_tree_model_init(GtkTreeModelIface* iface);

G_DEFINE_TYPE_WITH_CODE(RowModel, row_model, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_TREE_MODEL, row_model_tree_model_init))

RowModel* ROWS(gpointer o) { return reinterpret_cast<RowModel*>(o); }

// Iterators carry their row's index; any change of the rows makes them stale, as the model
// does not claim GTK_TREE_MODEL_ITERS_PERSIST.
constexpr gint kStamp = 0x2e6c;

// Fills iter for a row, or marks it invalid with a stamp of 0 when the row is past the end. Row 0
// is stored as a null user_data, so only the stamp and the return value tell whether an iterator
// is good.
bool setIter(RowModel* self, GtkTreeIter* iter, std::size_t row) {
  if (row >= self->rows.size()) {
    iter->stamp = 0;
    return false;
  }
  iter->stamp = kStamp;
  iter->user_data = GSIZE_TO_POINTER(row);
  return true;
}

std::size_t rowOf(const GtkTreeIter* iter) { return GPOINTER_TO_SIZE(iter->user_data); }

// GObject hands out raw zeroed memory and runs no C++ constructors, so the titles are constructed
// in place here and destroyed by hand in row_model_finalize().
void row_model_init(RowModel* self) { new (&self->rows) Titles(); }

void row_model_finalize(GObject* object) {
  ROWS(object)->rows.~Titles();
  // The parent's finalize comes last, after our own member is gone.
  G_OBJECT_CLASS(row_model_parent_class)->finalize(object);
}

void row_model_class_init(RowModelClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = row_model_finalize;
}

GtkTreeModelFlags rows_get_flags(GtkTreeModel*) { return GTK_TREE_MODEL_LIST_ONLY; }

gint rows_get_n_columns(GtkTreeModel*) { return 1; }

GType rows_get_column_type(GtkTreeModel*, gint) { return G_TYPE_STRING; }

gboolean rows_get_iter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
  // In a flat list a path has exactly one index; a deeper one would name a child.
  if (gtk_tree_path_get_depth(path) != 1) return FALSE;
  const gint row = gtk_tree_path_get_indices(path)[0];
  return row >= 0 && setIter(ROWS(model), iter, static_cast<std::size_t>(row));
}

GtkTreePath* rows_get_path(GtkTreeModel*, GtkTreeIter* iter) {
  return gtk_tree_path_new_from_indices(static_cast<gint>(rowOf(iter)), -1);
}

void rows_get_value(GtkTreeModel* model, GtkTreeIter* iter, gint, GValue* value) {
  // Initialised before the range check, so a stale row still gives the caller a valid string
  // value, holding null.
  g_value_init(value, G_TYPE_STRING);
  const Titles& rows = ROWS(model)->rows;
  const std::size_t row = rowOf(iter);
  if (row >= rows.size()) return;
  const std::string_view title = rows.at(row);
  // Only what is drawn gets shortened; title() and titleView() still give the full text.
  if (title.size() > kShownBytes) {
    g_value_set_string(value, posix::utf::shownPrefix(title, kShownBytes).c_str());
  } else {
    // The length is needed because a block's titles lie in one text: without it "ab" would run on
    // into the next row. The value takes over the copy and frees it.
    g_value_take_string(value, g_strndup(title.data(), title.size()));
  }
}

gboolean rows_iter_next(GtkTreeModel* model, GtkTreeIter* iter) {
  // After the last row setIter() fails, which ends the walk: with four rows, row 3 asks for row 4
  // and gets false.
  return setIter(ROWS(model), iter, rowOf(iter) + 1);
}

gboolean rows_iter_previous(GtkTreeModel* model, GtkTreeIter* iter) {
  const std::size_t row = rowOf(iter);
  // Nothing comes before row 0, and row - 1 would wrap round in an unsigned type.
  if (row == 0) {
    iter->stamp = 0;
    return FALSE;
  }
  return setIter(ROWS(model), iter, row - 1);
}

gboolean rows_iter_children(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
  // A null parent asks for the top level, which is the whole list; any real row has no children.
  if (parent) {
    iter->stamp = 0;
    return FALSE;
  }
  return setIter(ROWS(model), iter, 0);
}

gboolean rows_iter_has_child(GtkTreeModel*, GtkTreeIter*) { return FALSE; }

gint rows_iter_n_children(GtkTreeModel* model, GtkTreeIter* iter) {
  // A null iterator stands for the root, so this is the row count.
  return iter ? 0 : static_cast<gint>(ROWS(model)->rows.size());
}

gboolean rows_iter_nth_child(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
  if (parent || n < 0) {
    iter->stamp = 0;
    return FALSE;
  }
  return setIter(ROWS(model), iter, static_cast<std::size_t>(n));
}

gboolean rows_iter_parent(GtkTreeModel*, GtkTreeIter* iter, GtkTreeIter*) {
  iter->stamp = 0;
  return FALSE;
}

void row_model_tree_model_init(GtkTreeModelIface* iface) {
  iface->get_flags = rows_get_flags;
  iface->get_n_columns = rows_get_n_columns;
  iface->get_column_type = rows_get_column_type;
  iface->get_iter = rows_get_iter;
  iface->get_path = rows_get_path;
  iface->get_value = rows_get_value;
  iface->iter_next = rows_iter_next;
  iface->iter_previous = rows_iter_previous;
  iface->iter_children = rows_iter_children;
  iface->iter_has_child = rows_iter_has_child;
  iface->iter_n_children = rows_iter_n_children;
  iface->iter_nth_child = rows_iter_nth_child;
  iface->iter_parent = rows_iter_parent;
}

// ---- The unit. ----

class ReportListUnit : public UnitBase<platform::ReportList> {
 public:
  ReportListUnit(UnitFixed& parent, const platform::UnitDesign& design,
                 const std::vector<platform::ReportColumn>& columns)
      : UnitBase(parent, design),
        model_(ROWS(g_object_new(row_model_get_type(), nullptr))),
        rows_(model_->rows) {
    auto holder = std::make_unique<Gtk::EventBox>();
    holder->set_visible_window(true);
    holder->get_style_context()->add_class("zelmora-unit");
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->get_style_context()->add_class("zelmora-list");
    scrolled->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    scrolled->set_shadow_type(Gtk::SHADOW_IN);
    scrolled->set_overlay_scrolling(false);
    view_ = Gtk::make_managed<Gtk::TreeView>();
    attach();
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
      // The model has one column, so only the first view column is bound to it; the others show
      // their header and empty cells.
      if (first)
        gtk_tree_view_column_add_attribute(column->gobj(), cell->Gtk::CellRenderer::gobj(), "text",
                                           0);
      // Fixed-height mode, switched on below, requires columns of fixed sizing.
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
    // The reference stays good after holder is moved into core_, as the widget itself does not
    // move.
    Gtk::EventBox& box = *holder;
    // Connected ahead of the tree view's own handler, so rightButtonDown is raised before the view
    // acts on the press; answering false lets the view have it afterwards. Comparing the type
    // leaves out the extra events GTK sends for double and triple clicks.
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

  // A pending idle holds a pointer to this unit, so it is cancelled first.
  ~ReportListUnit() override { settle_.disconnect(); }

  int rowCount() const override { return static_cast<int>(rows_.size()); }

  // Answers without a copy; the view lasts only as long as the row's text does. A row out of range
  // gives an empty view.
  std::string_view titleView(int row) const override {
    if (row < 0 || row >= rowCount()) return {};
    return rows_.at(static_cast<std::size_t>(row));
  }

  std::string title(int row) const override {
    if (row < 0 || row >= rowCount()) return {};
    return std::string(rows_.at(static_cast<std::size_t>(row)));
  }

  void insertRow(int position, const std::string& title, int) override {
    // A position outside the list means the end: with five rows, 2 stays 2, while -1 and 5 both
    // insert at 5.
    const bool inside = position >= 0 && position < rowCount();
    const int at = inside ? position : rowCount();
    // Before the rows change, because it may detach, and that reads the selection from a view
    // whose iterators must still match the rows.
    noteInsert();
    // Detached, the view keeps no selection: ours moves down with its row.
    if (detached_ && inside && position <= heldSelection_) ++heldSelection_;
    rows_.insert(static_cast<std::size_t>(at), title);
    if (!detached_) tellView(at, &gtk_tree_model_row_inserted);
  }

  void insertRows(int position, platform::TextRows titles, int imageIndex) override {
    // One row goes the way of insertRow(), so that it counts towards the burst.
    if (titles.rows.size() == 1) {
      const platform::TextRows::Span only = titles.rows.front();
      insertRow(position, titles.text.substr(only.offset, only.size), imageIndex);
      return;
    }
    const bool inside = position >= 0 && position < rowCount();
    const int at = inside ? position : rowCount();
    // Taken now, as titles is moved from below.
    const int n = static_cast<int>(titles.rows.size());
    // A block of 257 rows detaches the view at once; one of 256 is announced row by row, unless
    // the view is already detached.
    if (n > kBurst) detach();
    // With row 3 selected, 300 rows inserted at 1 make it row 303. A held selection of -1 is below
    // any inside position and stays.
    if (detached_ && inside && position <= heldSelection_) heldSelection_ += n;
    rows_.insert(static_cast<std::size_t>(at), std::move(titles));
    if (!detached_) {
      for (int i = 0; i < n; ++i) tellView(at + i, &gtk_tree_model_row_inserted);
    }
  }

  void deleteRow(int row) override {
    if (row < 0 || row >= rowCount()) return;
    if (detached_) {
      // The held selection follows its row: with row 5 selected, deleting row 2 makes it 4,
      // deleting row 5 leaves none, and deleting row 8 changes nothing.
      if (row == heldSelection_) {
        heldSelection_ = -1;
      } else if (row < heldSelection_) {
        --heldSelection_;
      }
    }
    rows_.erase(static_cast<std::size_t>(row));
    if (!detached_) {
      GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
      // GTK expects this signal after the row has left the model, with the path it had before.
      gtk_tree_model_row_deleted(model(), path);
      gtk_tree_path_free(path);
    }
  }

  void clear() override {
    // Cleared while detached, so the view does not follow each row's removal.
    if (detached_) {
      heldSelection_ = -1;
      rows_.clear();
    } else {
      // The view gives up its model, and its selection with it, then takes the empty one back.
      gtk_tree_view_set_model(view_->gobj(), nullptr);
      rows_.clear();
      attach();
    }
  }

  int selection() const override {
    // A detached view has no model and so no selection to ask for.
    if (detached_) return heldSelection_;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(view_->gobj()), nullptr,
                                         &iter)) {
      return -1;
    }
    return static_cast<int>(rowOf(&iter));
  }

  void setSelection(int row) override {
    if (detached_) {
      // Only noted; reattach() applies it. Any row out of range clears the selection, as in the
      // attached case below.
      heldSelection_ = row >= 0 && row < rowCount() ? row : -1;
      return;
    }
    if (row < 0 || row >= rowCount()) {
      view_->get_selection()->unselect_all();
      return;
    }
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    // Sets the keyboard cursor as well as the selection.
    gtk_tree_view_set_cursor(view_->gobj(), path, nullptr, FALSE);
    gtk_tree_path_free(path);
  }

 private:
  GtkTreeModel* model() const { return GTK_TREE_MODEL(model_.get()); }

  void attach() { gtk_tree_view_set_model(view_->gobj(), model()); }

  // Announces a row already in the model. The iterator and the path serve this one signal, and the
  // path is freed here.
  void tellView(int row, void (*signal)(GtkTreeModel*, GtkTreePath*, GtkTreeIter*)) {
    GtkTreeIter iter;
    setIter(model_.get(), &iter, static_cast<std::size_t>(row));
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    signal(model(), path, &iter);
    gtk_tree_path_free(path);
  }

  void noteInsert() {
    // Asked for first, so that the count is reset at the next idle even when the burst limit is
    // not reached.
    settleSoon();
    // The 257th single insert before the next idle lets go of the view; from then on inserts touch
    // only the vector.
    if (!detached_ && ++burst_ > kBurst) detach();
  }

  // Runs once the current event is over, before the next redraw.
  void settleSoon() {
    // One idle serves the whole run; its slot answers false, so it is disconnected after running
    // and a later insert can ask anew.
    if (settle_.connected()) return;
    // GTK resizes and redraws at lower priorities than PRIORITY_HIGH_IDLE, so the model is back
    // before either.
    settle_ = Glib::signal_idle().connect(
        [this] {
          burst_ = 0;
          if (detached_) reattach();
          return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
  }

  // Until the next idle the view lets go of the model; the selection is ours meanwhile.
  void detach() {
    if (detached_) return;
    // insertRows() can come here without noteInsert(), and without an idle nothing would give the
    // model back.
    settleSoon();
    // Read while detached_ is still false and the view still has its model; after either changes,
    // selection() could not learn the view's row.
    heldSelection_ = selection();
    gtk_tree_view_set_model(view_->gobj(), nullptr);
    detached_ = true;
  }

  void reattach() {
    attach();
    detached_ = false;
    // Selects the row the held index has come to after the inserts and deletes, without moving the
    // keyboard cursor.
    if (heldSelection_ >= 0 && heldSelection_ < rowCount()) {
      GtkTreePath* path = gtk_tree_path_new_from_indices(heldSelection_, -1);
      gtk_tree_selection_select_path(gtk_tree_view_get_selection(view_->gobj()), path);
      gtk_tree_path_free(path);
    }
    heldSelection_ = -1;
  }

  // Declared before rows_, which refers into it: members are initialised in this order. Our own
  // reference keeps the model alive while the view has let go of it.
  GObjectPtr<RowModel> model_;
  Titles& rows_;
  Gtk::TreeView* view_ = nullptr;
  // Single inserts counted since the last idle.
  int burst_ = 0;
  bool detached_ = false;
  // Has meaning only while detached_ is set; otherwise the view knows the selection.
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
