/*
 * Implements the parts of the test toolkit that do more than store a value: making units,
 * recording calls, keeping a list's selection on its row and playing back queued dialog answers.
 * The factory methods for visible units note the unit in created and give it pointers to the
 * toolkit's calls and recordCalls. Those units therefore share one log, can be switched on or off
 * after they are made, and must not log once the toolkit is gone. File and codec work is passed to
 * the POSIX classes.
 */
#include "tests/fake/fake-toolkit.h"

#include <algorithm>

#include "platform/posix/iconv-codec.h"
#include "platform/posix/posix-files.h"

namespace zelmora::fake {
namespace {

// A window starts hidden whatever its design says. Unit::setVisible() ignores a call that changes
// nothing, so a window that began visible would not reach visibilityChanged() on its first show,
// and created would not be raised.
platform::UnitDesign designOf(const platform::WindowDesign& w) {
  platform::UnitDesign s;
  s.name = w.name;
  s.rect = w.rect;
  s.visible = false;
  return s;
}

// Puts a parent before its children: A holding B, followed by C, gives A, B, C.
void collect(const platform::MenuDesign& design, std::vector<std::unique_ptr<MenuItem>>& out) {
  for (const auto& child : design.children) {
    out.push_back(std::make_unique<MenuItem>(child));
    collect(child, out);
  }
}

}  // namespace

void WebView::preload(const std::string& address) {
  preloads.push_back(address);
  log(".preload");
}

Window::Window(const platform::WindowDesign& s)
    : Unit(designOf(s)), windowDesign(s), title_(s.title) {
  lastSize_ = s.rect;
}

void Window::moved() {
  platform::Rect r = rect();
  if (r.width != lastSize_.width || r.height != lastSize_.height) {
    // Stored before the event, so a handler that resizes the window again is compared with the
    // size just reported. A change of position alone raises nothing.
    lastSize_ = r;
    sizeChanged.raise();
  }
}

void Window::visibilityChanged() {
  if (visible() && createdCount == 0) {
    // Counted before the event, so a handler that hides and shows the window again does not raise
    // created twice.
    ++createdCount;
    created.raise();
  }
}

void ReportList::insertRow(int position, const std::string& title, int imageIndex) {
  int n = rowCount();
  if (position < 0 || position > n) position = n;
  rows.insert(rows.begin() + position, Row{title, imageIndex});
  // The selected row stays selected where it moves to.
  int s = selection();
  // Must follow the insert, because setSelection() checks against the current row count: with
  // three rows and row 2 selected, inserting at 0 gives 3, valid only once there are four rows. No
  // selection (-1) is below any position and stays.
  if (s >= position) setSelection(s + 1);
}

void ReportList::insertRows(int position, platform::TextRows titles, int imageIndex) {
  int n = rowCount();
  if (position < 0 || position > n) position = n;
  std::vector<Row> block;
  block.reserve(titles.rows.size());
  for (const platform::TextRows::Span& span : titles.rows)
    block.push_back(Row{titles.text.substr(span.offset, span.size), imageIndex});
  rows.insert(rows.begin() + position, std::make_move_iterator(block.begin()),
              std::make_move_iterator(block.end()));
  int s = selection();
  // The selection moves by the whole block: row 1 selected and three rows inserted at 0 gives 4.
  if (s >= position) setSelection(s + static_cast<int>(block.size()));
}

void ReportList::deleteRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  rows.erase(rows.begin() + row);
  int s = selection();
  // s is still the index from before the erase: with row 4 selected, deleting row 1 gives 3, while
  // deleting row 4 clears the selection.
  if (s == row) {
    setSelection(-1);
  } else if (s > row) {
    setSelection(s - 1);
  }
}

std::vector<std::string> ReportList::titles() const {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.title);
  return out;
}

void MediaPlayer::setURL(const std::string& url) {
  url_ = url;
  urls.push_back(url);
  if (url.empty()) {
    stop();
  } else {
    // Set before the text, since setStatus() can raise statusChanged and a handler may read
    // playState(). A second URL while playing leaves the text the same, so no event follows.
    state = platform::kPlayStatePlaying;
    setStatus("正在播放");
  }
}

bool FileDialog::show() {
  // Recorded before the answer overwrites fileName_, so a test sees the name the caller proposed.
  shown.push_back({kind_, title_, filter_, fileName_, alternate_});
  Answer a;
  if (!answers.empty()) {
    a = answers.front();
    answers.pop_front();
  }
  if (a.confirmed) {
    fileName_ = a.fileName;
  } else if (!keepsNameOnCancel) {
    fileName_.clear();
  }
  return a.confirmed;
}

Menu::Menu(const platform::MenuDesign& s) : design(s) { collect(design, items); }

platform::MenuItem* Menu::item(std::string_view caption) {
  // Where captions repeat, the first in depth-first order wins.
  auto it = std::find_if(items.begin(), items.end(),
                         [&](const auto& i) { return i->design.caption == caption; });
  return it == items.end() ? nullptr : it->get();
}

bool Menu::choose(std::string_view caption) {
  auto* i = item(caption);
  if (!i) return false;
  i->clicked.raise();
  return true;
}

Files::Files() : real_(std::make_unique<posix::PosixFiles>()) {}
Files::~Files() = default;

std::optional<std::string> Files::read(const std::string& path) { return real_->read(path); }

bool Files::write(const std::string& path, std::string_view bytes) {
  // Counts attempts, including those that fail; copy() does not add to it.
  ++writes;
  return real_->write(path, bytes);
}

bool Files::copy(const std::string& source, const std::string& target) {
  return real_->copy(source, target);
}

Toolkit::Toolkit() : codec_(std::make_unique<posix::IconvCodec>()) {}
Toolkit::~Toolkit() = default;

void Toolkit::note(const platform::UnitDesign& design, const char* kind,
                   platform::Container* parent) {
  std::string parentName;
  if (parent) {
    // A parent that is neither a Window nor a Panel is recorded with an empty name.
    if (auto* w = dynamic_cast<Window*>(parent)) parentName = w->design.name;
    if (auto* p = dynamic_cast<Panel*>(parent)) parentName = p->design.name;
  }
  created.push_back({design.name, kind, parentName});
  if (recordCalls) calls.push_back(design.name + ".create");
}

std::unique_ptr<platform::Window> Toolkit::createWindow(const platform::WindowDesign& design) {
  auto w = std::make_unique<Window>(design);
  w->calls = &calls;
  w->recording = &recordCalls;
  note(w->design, "window", nullptr);
  return w;
}

// The kind text is what tells a styled button from a plain one in created, as both are made as
// Button.
#define ZELMORA_FAKE_CREATE(Method, Interface, Fake, kind)                                   \
  std::unique_ptr<platform::Interface> Toolkit::Method(platform::Container& parent,          \
                                                       const platform::UnitDesign& design) { \
    note(design, kind, &parent);                                                             \
    auto unit = std::make_unique<Fake>(design);                                              \
    unit->calls = &calls;                                                                    \
    unit->recording = &recordCalls;                                                          \
    return unit;                                                                             \
  }

ZELMORA_FAKE_CREATE(createPanel, Panel, Panel, "panel")
ZELMORA_FAKE_CREATE(createButton, Button, Button, "button")
ZELMORA_FAKE_CREATE(createStyledButton, Button, Button, "styled button")
ZELMORA_FAKE_CREATE(createImageButton, ImageButton, ImageButton, "image button")
ZELMORA_FAKE_CREATE(createEditBox, EditBox, EditBox, "edit box")
ZELMORA_FAKE_CREATE(createTransparentLabel, TransparentLabel, TransparentLabel, "transparent label")
ZELMORA_FAKE_CREATE(createLabel, Label, Label, "label")
ZELMORA_FAKE_CREATE(createComboBox, ComboBox, ComboBox, "combo box")
ZELMORA_FAKE_CREATE(createDriveSelector, DriveSelector, DriveSelector, "drive selector")
ZELMORA_FAKE_CREATE(createRadioButton, RadioButton, RadioButton, "radio button")
ZELMORA_FAKE_CREATE(createWebView, WebView, WebView, "web view")
ZELMORA_FAKE_CREATE(createMediaPlayer, MediaPlayer, MediaPlayer, "media player")

#undef ZELMORA_FAKE_CREATE

std::unique_ptr<platform::ReportList> Toolkit::createReportList(
    platform::Container& parent, const platform::UnitDesign& design,
    const std::vector<platform::ReportColumn>& columns) {
  note(design, "report list", &parent);
  auto list = std::make_unique<ReportList>(design, columns);
  list->calls = &calls;
  list->recording = &recordCalls;
  return list;
}

// The interval starts at 0, so fire() raises no tick until setInterval() is given a positive
// value.
std::unique_ptr<platform::Timer> Toolkit::createTimer() { return std::make_unique<Timer>(); }

std::unique_ptr<platform::FileDialog> Toolkit::createFileDialog(platform::Window&,
                                                                const std::string& filter,
                                                                const std::string& alternate) {
  return std::make_unique<FileDialog>(filter, alternate);
}

std::unique_ptr<platform::Menu> Toolkit::createMenu(platform::Window&,
                                                    const platform::MenuDesign& design) {
  return std::make_unique<Menu>(design);
}

}  // namespace zelmora::fake
