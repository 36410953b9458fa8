#pragma once
// A headless toolkit for the unit tests: every unit keeps its state in plain members, records
// what it was asked, and lets a test raise its events (each Event is public: unit.clicked.raise()).
// Files and Codec are the real POSIX ones, so file rules are tested on real files.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit.h"

namespace zelmora::fake {

// Common state of every visible unit.
template <class Interface>
class Unit : public Interface {
 public:
  explicit Unit(const platform::UnitDesign& s)
      : design(s), rect_(s.rect), visible_(s.visible), enabled_(s.enabled) {}

  platform::Rect rect() const override { return rect_; }
  void move(const platform::Move& m) override {
    ++moveCalls;
    log(".move");
    platform::Rect r = platform::applyMove(rect_, m);
    if (r == rect_) return;
    rect_ = r;
    ++moveChanges;
    moved();
  }
  bool visible() const override { return visible_; }
  void setVisible(bool v) override {
    log(v ? ".show" : ".hide");
    if (v == visible_) return;
    visible_ = v;
    ++visibilityChanges;
    visibilityChanged();
  }
  bool enabled() const override { return enabled_; }
  void setEnabled(bool e) override { enabled_ = e; }

  platform::UnitDesign design;
  int moveCalls = 0;
  int moveChanges = 0;        // moves that changed the rect (would redraw)
  int visibilityChanges = 0;  // show/hide calls that changed something
  // The toolkit's call log, which every unit it made writes to while the toolkit records.
  std::vector<std::string>* calls = nullptr;
  const bool* recording = nullptr;

 protected:
  virtual void moved() {}
  virtual void visibilityChanged() {}
  void log(const char* what) {
    if (calls && *recording) calls->push_back(design.name + what);
  }

 private:
  platform::Rect rect_;
  bool visible_;
  bool enabled_;
};

class Window : public Unit<platform::Window> {
 public:
  explicit Window(const platform::WindowDesign& s);
  std::string title() const override { return title_; }
  void setTitle(const std::string& t) override { title_ = t; }
  void minimize() override { minimized = true; }
  bool keepAbove() const override { return keepAbove_; }
  void setKeepAbove(bool above) override { keepAbove_ = above; }
  bool canKeepAbove() const override { return honoursKeepAbove; }
  bool honoursKeepAbove = true;  // what the desktop under the fake can do

  platform::WindowDesign windowDesign;
  bool minimized = false;
  int createdCount = 0;

 protected:
  void moved() override;
  void visibilityChanged() override;

 private:
  std::string title_;
  bool keepAbove_ = false;
  platform::Rect lastSize_;
};

class Panel : public Unit<platform::Panel> {
 public:
  using Unit::Unit;
};

class Button : public Unit<platform::Button> {
 public:
  using Unit::Unit;
};

class ImageButton : public Unit<platform::ImageButton> {
 public:
  using Unit::Unit;
};

class EditBox : public Unit<platform::EditBox> {
 public:
  using Unit::Unit;
  std::string text() const override { return text_; }
  void setText(const std::string& t) override {
    text_ = t;
    ++setTextCalls;
  }
  void focus() override { focused = true; }
  bool hasFocus() const override { return focused; }
  void selectAll() override { allSelected = true; }

  // The user presses a key: answers whether the handler swallowed it.
  bool press(unsigned keyCode, unsigned modifiers = platform::kNoModifier) {
    bool swallowed = keyDown.raise(keyCode, modifiers);
    if (!swallowed) ++keysReached;
    return swallowed;
  }
  // The user types into the box (no key events).
  void userTypes(const std::string& t) { text_ = t; }

  bool focused = false;
  bool allSelected = false;
  int setTextCalls = 0;
  int keysReached = 0;  // keys that reached the box

 private:
  std::string text_;
};

class TransparentLabel : public Unit<platform::TransparentLabel> {
 public:
  using Unit::Unit;
};

class Label : public Unit<platform::Label> {
 public:
  using Unit::Unit;
  std::string caption() const override { return design.caption; }
};

class ComboBox : public Unit<platform::ComboBox> {
 public:
  using Unit::Unit;
  int count() const override { return static_cast<int>(items.size()); }
  std::string item(int i) const override {
    return i >= 0 && i < count() ? items[static_cast<std::size_t>(i)] : std::string();
  }
  void clear() override {
    items.clear();
    selection_ = -1;
  }
  void append(const std::string& label) override { items.push_back(label); }
  int selection() const override { return selection_; }
  void setSelection(int i) override { selection_ = i >= 0 && i < count() ? i : -1; }

  // The user picks an item: the selection changes, then the event.
  void choose(int i) {
    setSelection(i);
    selectionChanged.raise();
  }

  std::vector<std::string> items;

 private:
  int selection_ = -1;
};

class DriveSelector : public Unit<platform::DriveSelector> {
 public:
  using Unit::Unit;
  std::string drive() const override { return letter; }
  void choose(const std::string& l) {
    letter = l;
    driveChanged.raise();
  }
  std::string letter = "C";
};

class RadioButton : public Unit<platform::RadioButton> {
 public:
  using Unit::Unit;
  bool checked() const override { return checked_; }
  void userClicks() {
    checked_ = true;
    clicked.raise();
  }

 private:
  bool checked_ = false;
};

class ReportList : public Unit<platform::ReportList> {
 public:
  ReportList(const platform::UnitDesign& s, std::vector<platform::ReportColumn> c)
      : Unit(s), columns(std::move(c)) {}
  int rowCount() const override { return static_cast<int>(rows.size()); }
  std::string_view titleView(int row) const override {
    return row >= 0 && row < rowCount()
               ? std::string_view(rows[static_cast<std::size_t>(row)].title)
               : std::string_view();
  }
  std::string title(int row) const override {
    return row >= 0 && row < rowCount() ? rows[static_cast<std::size_t>(row)].title : std::string();
  }
  void insertRow(int position, const std::string& title, int imageIndex) override;
  void insertRows(int position, platform::TextRows titles, int imageIndex) override;
  void deleteRow(int row) override;
  void clear() override {
    rows.clear();
    selection_ = -1;
  }
  int selection() const override { return selection_; }
  void setSelection(int row) override { selection_ = row >= 0 && row < rowCount() ? row : -1; }

  std::vector<std::string> titles() const;

  struct Row {
    std::string title;
    int image = 0;
  };
  std::vector<platform::ReportColumn> columns;
  std::vector<Row> rows;

 private:
  int selection_ = -1;
};

class WebView : public Unit<platform::WebView> {
 public:
  using Unit::Unit;
  void navigate(const std::string& address) override { navigations.push_back(address); }
  // Logged as "名称.preload" while the toolkit records.
  void preload(const std::string& address) override;
  std::string currentAddress() const override { return current; }
  void command(platform::BrowserCommand c) override { commands.push_back(c); }
  bool hasFocus() const override { return focused; }
  void focus() override { focused = true; }
  bool canGoBack() const override { return back; }
  bool canGoForward() const override { return forward; }
  int zoom() const override { return zoomPercent; }
  void setZoom(int percent) override { zoomPercent = percent; }
  void showFindBar() override { ++findBarShown; }

  // The view reports that it has moved to an address.
  void arrive(const std::string& address) {
    current = address;
    afterNavigation.raise();
  }
  // Its history now has a page before (after) the one shown, or not.
  void historyIs(bool canBack, bool canForward) {
    back = canBack;
    forward = canForward;
    historyChanged.raise();
  }

  void showMessage(const std::string& address, const std::string& heading,
                   const std::string& text) override {
    messages.push_back({address, heading, text});
    current = address;
  }

  struct Message {
    std::string address;
    std::string heading;
    std::string text;
  };
  std::vector<std::string> navigations;
  std::vector<std::string> preloads;
  std::vector<Message> messages;
  std::vector<platform::BrowserCommand> commands;
  std::string current;
  bool focused = false;
  bool back = false;
  bool forward = false;
  int zoomPercent = 100;
  int findBarShown = 0;
};

class MediaPlayer : public Unit<platform::MediaPlayer>, public platform::PlayerControls {
 public:
  using Unit::Unit;
  // Like the real player: a new URL starts playing (status no longer stopped); the empty
  // text leaves it stopped.
  void setURL(const std::string& url) override;
  std::string URL() const override { return url_; }
  std::string status() const override { return statusText; }
  int playState() const override { return state; }
  platform::PlayerControls& controls() override { return *this; }
  void play() override {
    ++playCalls;
    state = platform::kPlayStatePlaying;
    setStatus("正在播放");
  }

  // Test helpers: the song ends (or the user stops it), the user pauses.
  void stop() {
    state = platform::kPlayStateStopped;
    setStatus(platform::kStatusStopped);
  }
  void pause() {
    state = platform::kPlayStatePaused;
    setStatus("已暂停");
  }
  // As the real player: statusChanged follows every change of the text.
  void setStatus(const std::string& text) {
    if (text == statusText) return;
    statusText = text;
    statusChanged.raise();
  }

  std::vector<std::string> urls;  // every URL written, in order
  std::string statusText;
  int state = 0;
  int playCalls = 0;

 private:
  std::string url_;
};

class Timer : public platform::Timer {
 public:
  int interval() const override { return interval_; }
  void setInterval(int ms) override { interval_ = ms; }
  // Raises n ticks (if the timer runs).
  void fire(int n = 1) {
    for (int i = 0; i < n && interval_ > 0; ++i) tick.raise();
  }

 private:
  int interval_ = 0;
};

class FileDialog : public platform::FileDialog {
 public:
  FileDialog(std::string filter, std::string alternate)
      : filter_(std::move(filter)), alternate_(std::move(alternate)) {}

  Kind kind() const override { return kind_; }
  void setKind(Kind k) override { kind_ = k; }
  std::string title() const override { return title_; }
  void setTitle(const std::string& t) override { title_ = t; }
  std::string filter() const override { return filter_; }
  void setFilter(const std::string& f) override { filter_ = f; }
  std::string fileName() const override { return fileName_; }
  void setFileName(const std::string& f) override { fileName_ = f; }
  std::string alternateFilter() const override { return alternate_; }
  void setAlternateFilter(const std::string& f) override { alternate_ = f; }

  // Answers the next show() with a queued answer; with none queued the user cancels. A cancel
  // empties the file name, as the real dialog does, unless keepsNameOnCancel: then the name
  // stays, so a test sees whether the handler itself empties it or looks at the answer.
  bool show() override;
  bool keepsNameOnCancel = false;

  struct Answer {
    bool confirmed = false;
    std::string fileName;
  };
  void willConfirm(const std::string& name) { answers.push_back({true, name}); }
  void willCancel() { answers.push_back({false, {}}); }

  // What the dialog held each time it was shown.
  struct Shown {
    Kind kind;
    std::string title;
    std::string filter;
    std::string fileName;
    std::string alternateFilter;
  };
  std::deque<Answer> answers;
  std::vector<Shown> shown;

 private:
  Kind kind_ = Kind::Open;
  std::string title_;
  std::string filter_;
  std::string fileName_;
  std::string alternate_;
};

class MenuItem : public platform::MenuItem {
 public:
  explicit MenuItem(const platform::MenuDesign& s) : design(s), checked_(s.checked) {}
  std::string caption() const override { return design.caption; }
  bool checked() const override { return checked_; }
  void setChecked(bool c) override { checked_ = c; }

  platform::MenuDesign design;

 private:
  bool checked_;
};

class Menu : public platform::Menu {
 public:
  explicit Menu(const platform::MenuDesign& s);
  platform::MenuItem* item(std::string_view caption) override;
  void popupAtPointer() override { ++popups; }

  // The user chooses an item: raises its clicked event. Fails the test's expectations
  // loudly (returns false) when there is no such item.
  bool choose(std::string_view caption);

  platform::MenuDesign design;
  int popups = 0;
  std::vector<std::unique_ptr<MenuItem>> items;  // every item of the tree, depth first
};

class Screen : public platform::Screen {
 public:
  int width() const override { return w; }
  int height() const override { return h; }
  platform::Point pointer() const override {
    ++pointerReads;
    return at;
  }
  bool pointerTracked() const override { return tracked; }
  void callAfterNextEvent(std::function<void()> fn) override {
    afterEvent.push_back(std::move(fn));
  }
  // An event reaches the program: what waited for one runs.
  void event() {
    std::vector<std::function<void()>> due;
    due.swap(afterEvent);
    for (auto& fn : due) fn();
  }
  bool tracked = false;
  std::vector<std::function<void()>> afterEvent;
  int w = 1024;
  int h = 768;
  platform::Point at{500, 400};
  mutable int pointerReads = 0;
};

class Tray : public platform::Tray {
 public:
  void show(const std::string& t) override {
    shown_ = true;
    tip = t;
    ++showCalls;
  }
  void remove() override { shown_ = false; }
  bool shown() const override { return shown_; }
  bool hostShowsIcon() const override { return shown_ && host_; }
  // A tray host comes (true) or goes (false).
  void setHost(bool present) {
    const bool before = hostShowsIcon();
    host_ = present;
    if (hostShowsIcon() != before) hostChanged.raise();
  }
  std::string tip;
  int showCalls = 0;

 private:
  bool shown_ = false;
  bool host_ = true;
};

class MessageBox : public platform::MessageBox {
 public:
  struct Message {
    std::string text;
    std::string title;
    Icon icon;
  };
  void show(const std::string& text, const std::string& title, Icon icon) override {
    messages.push_back({text, title, icon});
  }
  std::vector<Message> messages;
};

class Shell : public platform::Shell {
 public:
  std::string findProgram(const std::string& name) const override {
    auto it = installed.find(name);
    return it == installed.end() ? std::string() : it->second;
  }
  void startDetached(const std::vector<std::string>& argv) override { started.push_back(argv); }
  void endSession(SessionEnd how) override { sessionEnds.push_back(how); }

  std::map<std::string, std::string> installed;  // program name → full path
  std::vector<std::vector<std::string>> started;
  std::vector<SessionEnd> sessionEnds;
};

// The real files, with the two folders a test sets.
class Files : public platform::Files {
 public:
  Files();
  ~Files() override;
  std::optional<std::string> read(const std::string& path) override;
  platform::FileFacts facts(const std::string& path) override { return real_->facts(path); }
  bool write(const std::string& path, std::string_view bytes) override;
  bool copy(const std::string& source, const std::string& target) override;
  bool exists(const std::string& path) override { return real_->exists(path); }
  std::optional<std::string> windowsName(const std::string& path,
                                         const std::string& within) override {
    return real_->windowsName(path, within);
  }
  std::string programDirectory() override { return programDir; }
  std::string favoritesFolder() override { return favorites; }

  std::string programDir = "/opt/zelmora";
  std::string favorites = "/home/user/Favorites";
  int writes = 0;

 private:
  std::unique_ptr<platform::Files> real_;
};

// What the toolkit created, in order.
struct Created {
  std::string name;
  std::string kind;
  std::string parent;  // the container's name; empty for windows and non-visual units
};

class Toolkit : public platform::Toolkit {
 public:
  Toolkit();
  ~Toolkit() override;

  std::unique_ptr<platform::Window> createWindow(const platform::WindowDesign& design) override;
  std::unique_ptr<platform::Panel> createPanel(platform::Container& parent,
                                               const platform::UnitDesign& design) override;
  std::unique_ptr<platform::Button> createButton(platform::Container& parent,
                                                 const platform::UnitDesign& design) override;
  std::unique_ptr<platform::Button> createStyledButton(platform::Container& parent,
                                                       const platform::UnitDesign& design) override;
  std::unique_ptr<platform::ImageButton> createImageButton(
      platform::Container& parent, const platform::UnitDesign& design) override;
  std::unique_ptr<platform::EditBox> createEditBox(platform::Container& parent,
                                                   const platform::UnitDesign& design) override;
  std::unique_ptr<platform::TransparentLabel> createTransparentLabel(
      platform::Container& parent, const platform::UnitDesign& design) override;
  std::unique_ptr<platform::Label> createLabel(platform::Container& parent,
                                               const platform::UnitDesign& design) override;
  std::unique_ptr<platform::ComboBox> createComboBox(platform::Container& parent,
                                                     const platform::UnitDesign& design) override;
  std::unique_ptr<platform::DriveSelector> createDriveSelector(
      platform::Container& parent, const platform::UnitDesign& design) override;
  std::unique_ptr<platform::RadioButton> createRadioButton(
      platform::Container& parent, const platform::UnitDesign& design) override;
  std::unique_ptr<platform::ReportList> createReportList(
      platform::Container& parent, const platform::UnitDesign& design,
      const std::vector<platform::ReportColumn>& columns) override;
  std::unique_ptr<platform::WebView> createWebView(platform::Container& parent,
                                                   const platform::UnitDesign& design) override;
  std::unique_ptr<platform::MediaPlayer> createMediaPlayer(
      platform::Container& parent, const platform::UnitDesign& design) override;
  std::unique_ptr<platform::Timer> createTimer() override;
  std::unique_ptr<platform::FileDialog> createFileDialog(platform::Window& owner,
                                                         const std::string& filter,
                                                         const std::string& alternate) override;
  std::unique_ptr<platform::Menu> createMenu(platform::Window& owner,
                                             const platform::MenuDesign& design) override;

  platform::Screen& screen() override { return screenFake; }
  platform::Tray& tray() override { return trayFake; }
  platform::MessageBox& messageBox() override { return messageBoxFake; }
  platform::Files& files() override { return filesFake; }
  platform::Codec& codec() override { return *codec_; }
  platform::Shell& shell() override { return shellFake; }

  int run() override { return quitCode.value_or(0); }
  void quit(int code) override { quitCode = code; }

  Screen screenFake;
  Tray trayFake;
  MessageBox messageBoxFake;
  Files filesFake;
  Shell shellFake;
  std::vector<Created> created;
  std::optional<int> quitCode;
  // While recordCalls: every show, hide and move any unit of this toolkit was asked for, in
  // order, whether it changed anything or not: "名称.show", "名称.hide", "名称.move", and each
  // unit with a name made ("名称.create") and each web view's preload ("名称.preload"). Off by
  // default, so counting allocations is not disturbed.
  std::vector<std::string> calls;
  bool recordCalls = false;

 private:
  void note(const platform::UnitDesign& design, const char* kind, platform::Container* parent);
  std::unique_ptr<platform::Codec> codec_;
};

// The fake behind a unit the catalogue made: fake::as<fake::WebView>(viewer.main.超文本浏览框1).
template <class Fake, class Interface>
Fake& as(const std::unique_ptr<Interface>& unit) {
  return dynamic_cast<Fake&>(*unit);
}

}  // namespace zelmora::fake
