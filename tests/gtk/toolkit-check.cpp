// A window with one unit of every kind at catalogue sizes, for the toolkit's e2e test
// (tests/e2e/test_gtk_toolkit.py). It prints each event it sees as one line on stdout and takes
// commands, one a line, from the FIFO named by its only argument:
//   popup               pop the menu up at the pointer from a callback with no event
//   timer MS            set the timer's interval; one second later print "ticks N"
//   rows N              insert N rows one by one at the end; print "rows N MS"
//   insert POS TEXT     insert a row; print "selection I"
//   select ROW          select a row; print "selection I"
//   label 0|1           hide or show the transparent label
//   dialog              open a second window whose button closes it from its own handler
//   move NAME L T W H   move a unit
//   text                print the edit box's text as "text [TEXT]"
//   quit                end with code 0

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "platform/gtk/toolkit.h"

using namespace zelmora::platform;

namespace {

// Flushed line by line: stdout into a pipe is buffered in blocks, and a test waiting for an event
// would otherwise not see it in time.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Puts the common fields of a design together in one expression. The fields it does not take keep
// their defaults; a caller that needs another value, such as a hidden label or a disabled button,
// changes the returned copy before creating the unit.
UnitDesign unit(const std::string& name, Rect r, const std::string& caption = "",
                const std::string& hint = "", Picture picture = Picture::None,
                Font font = Font::Default) {
  UnitDesign s;
  s.name = name;
  s.rect = r;
  s.caption = caption;
  s.hint = hint;
  s.picture = picture;
  s.font = font;
  return s;
}

// Members are destroyed in reverse order, so the button, edit box and label go before the window
// they sit in. Keep the window first.
struct Dialog {
  std::unique_ptr<Window> window;
  std::unique_ptr<Label> label;
  std::unique_ptr<EditBox> edit;
  std::unique_ptr<Button> ok;
};

// Owns the toolkit and the units that handlers or commands need later. The order matters: the
// toolkit comes first and is destroyed last, and the window outlives the units declared after it.
struct Check {
  std::unique_ptr<Toolkit> tk;
  std::unique_ptr<Window> window;
  std::unique_ptr<ImageButton> menuButton;
  std::unique_ptr<Panel> toolbar;
  std::unique_ptr<Panel> music;
  std::vector<std::unique_ptr<Button>> buttons;
  std::unique_ptr<EditBox> edit;
  std::unique_ptr<TransparentLabel> label;
  std::unique_ptr<ComboBox> combo;
  std::unique_ptr<DriveSelector> drives;
  std::unique_ptr<RadioButton> radio;
  std::unique_ptr<ReportList> list;
  std::unique_ptr<Button> saveList;
  std::unique_ptr<Timer> timer;
  std::unique_ptr<Timer> counter;
  std::unique_ptr<Menu> menu;
  std::unique_ptr<Dialog> dialog;
  // Plain pointers for the "move" command, owned by the members above. Declared after them, so the
  // map is gone before the units are.
  std::map<std::string, Unit*> units;
  // Counted by the timer's handler, reset by the "timer" command and printed by the counter's
  // handler.
  int ticks = 0;
};

// Points at the Check in main, so that the commands and the handlers without captures can reach
// the units. It must be set before the first of them runs.
Check* check = nullptr;

// A second call while the dialog is open does nothing, so there is never more than one. The dialog
// is put together in a local variable and stored only when it is complete.
void openDialog() {
  if (check->dialog) return;
  auto d = std::make_unique<Dialog>();
  WindowDesign ws;
  ws.name = "添加 URL";
  ws.title = "添加 URL";
  ws.rect = {300, 200, 365, 79};
  ws.resizable = false;
  d->window = check->tk->createWindow(ws);
  d->label = check->tk->createLabel(*d->window, unit("标签1", {0, 8, 80, 16}, "输入网络URL:"));
  d->edit = check->tk->createEditBox(*d->window, unit("编辑框1", {80, 8, 272, 20}));
  d->ok = check->tk->createButton(*d->window, unit("按钮1", {208, 32, 54, 20}, "确定"));
  d->ok->clicked.bind([] {
    say("clicked 确定");
    // Destroyed from inside its own button's handler, children first.
    check->dialog.reset();
    // The button that held this handler is already gone here. The lambda captures nothing, as a
    // captured value might have gone with it; this line needs only the free function.
    say("dialog closed");
  });
  // Bound before the window is shown, so an event raised by the showing is not missed.
  d->window->created.bind([] { say("created 添加 URL"); });
  // Stored before it is shown, because the button's handler looks for the dialog there.
  check->dialog = std::move(d);
  check->dialog->window->setVisible(true);
}

// Runs one command line. Values are read with >>, so a text argument ends at the first blank, and
// a number that is missing or unreadable counts as 0. An unknown verb or an empty line prints
// nothing.
void command(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb == "popup") {
    check->menu->popupAtPointer();
  } else if (verb == "timer") {
    int ms = 0;
    in >> ms;
    // The count is reset before both timers start. The counter ends the run after 1000 ms, so
    // "timer 100" should report about 10 ticks.
    check->ticks = 0;
    check->timer->setInterval(ms);
    check->counter->setInterval(1000);
  } else if (verb == "rows") {
    int n = 0;
    in >> n;
    // Measures the insert calls alone; drawing that happens later in the main loop is not
    // included.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      // The row count is asked anew each time, so every row goes to the end even if the list was
      // not empty.
      check->list->insertRow(check->list->rowCount(),
                             "http://127.0.0.1/song" + std::to_string(i) + ".mp3", 0);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // Prints the total number of rows, not the number just added: "rows 3" on a list of two
    // reports 5.
    say("rows " + std::to_string(check->list->rowCount()) + " " + std::to_string(ms));
  } else if (verb == "insert") {
    int pos = 0;
    std::string text;
    in >> pos >> text;
    check->list->insertRow(pos, text, 0);
    // Shows the selected row and its title, not the new row, so a test can see whether the
    // selection still stands on the same title after a row was put in above it.
    say("selection " + std::to_string(check->list->selection()) + " " +
        check->list->title(check->list->selection()));
  } else if (verb == "block") {
    int pos = 0;
    int n = 0;
    in >> pos >> n;
    // All titles go into one text, and each row is a start and a length in it: "block0" is {0, 6}
    // and "block1" is {6, 6}.
    zelmora::platform::TextRows titles;
    for (int i = 0; i < n; ++i) {
      const std::string title = "block" + std::to_string(i);
      // Pushed before the title is appended, because the text's size at this moment is where the
      // title will start.
      titles.rows.push_back({titles.text.size(), title.size()});
      titles.text += title;
    }
    check->list->insertRows(pos, std::move(titles), 0);
    // Finds where the block should have landed. The count already includes the n new rows, so
    // rowCount() - n is the old count, and a position outside 0 to that count is taken as the end.
    // With 5 old rows, n = 3 and pos = 9 the count is 8 and the block starts at row 5.
    const int at =
        pos >= 0 && pos <= check->list->rowCount() - n ? pos : check->list->rowCount() - n;
    // The row before the block, its first and last rows and the row after it: enough to see that
    // it lies whole in the right place. For a block at the very top or end, this asks for a row
    // just outside the list.
    say("block " + check->list->title(at - 1) + " " + check->list->title(at) + " " +
        check->list->title(at + n - 1) + " " + check->list->title(at + n) + " selection " +
        std::to_string(check->list->selection()) + " " +
        check->list->title(check->list->selection()));
  } else if (verb == "delete") {
    int row = 0;
    int n = 0;
    in >> row >> n;
    // The same index each time, since the rows below move up: "delete 2 3" removes what were rows
    // 2, 3 and 4.
    for (int i = 0; i < n; ++i) check->list->deleteRow(row);
    say("delete " + check->list->title(row - 1) + " " + check->list->title(row) + " " +
        check->list->title(row + 1) + " selection " + std::to_string(check->list->selection()) +
        " " + check->list->title(check->list->selection()));
  } else if (verb == "select") {
    int row = 0;
    in >> row;
    check->list->setSelection(row);
    // Reads the selection back from the list and does not echo the number, so the answer shows
    // what the list really took.
    say("selection " + std::to_string(check->list->selection()));
  } else if (verb == "label") {
    int on = 0;
    in >> on;
    check->label->setVisible(on != 0);
    say(std::string("label ") + (on ? "shown" : "hidden"));
  } else if (verb == "dialog") {
    openDialog();
  } else if (verb == "move") {
    std::string name;
    Rect r;
    in >> name >> r.left >> r.top >> r.width >> r.height;
    // Only the names registered in main can be moved. For another name there is no answer line, so
    // a test waiting for "moved" would wait in vain.
    if (auto it = check->units.find(name); it != check->units.end()) {
      it->second->move({r.left, r.top, r.width, r.height});
      say("moved " + name);
    }
  } else if (verb == "text") {
    // The brackets make an empty text and blanks at its ends visible.
    say("text [" + check->edit->text() + "]");
  } else if (verb == "quit") {
    check->tk->quit(0);
  }
}

// Called when the FIFO has data. It takes the complete lines there are and queues each as a
// command of its own, so several lines written at once are all handled.
gboolean onCommand(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  gsize length = 0;
  // The channel does not block, so with no further line to read the status is no longer NORMAL and
  // the loop ends without holding up the window.
  while (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) == G_IO_STATUS_NORMAL) {
    // Copied by length and then freed, as each call returns a newly allocated line. The line end
    // is still in it and is cut off next.
    std::string text(line, length);
    g_free(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Commands run from an idle callback, where GTK has no current event.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          // The text was allocated for this callback alone, which therefore deletes it after use.
          // G_SOURCE_REMOVE makes the callback run once; a second run would use the deleted text.
          auto* t = static_cast<std::string*>(data);
          command(*t);
          delete t;
          return G_SOURCE_REMOVE;
        },
        new std::string(text), nullptr);
  }
  // Keeps the watch in place for the next command.
  return G_SOURCE_CONTINUE;
}

}  // namespace

// Builds the window, binds the handlers, and only then opens the FIFO and shows the window. The
// calling test can thus rely on "ready" as the sign that commands are being read.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s COMMAND-FIFO\n", argv[0]);
    return 2;
  }
  Check c;
  // Set before any handler is bound, since most of them go through this pointer.
  check = &c;
  c.tk = zelmora::gtk::createToolkit(argv[0]);

  WindowDesign ws;
  ws.name = "toolkit-check";
  ws.rect = {0, 0, 1024, 480};
  ws.borderless = true;
  ws.white = true;
  c.window = c.tk->createWindow(ws);
  Window& w = *c.window;
  // This handler and the next are bound long before the window is shown at the end of main, so the
  // first events are printed too.
  w.created.bind([] { say("created"); });
  w.sizeChanged.bind([&c] {
    const Rect r = c.window->rect();
    say("size " + std::to_string(r.width) + "x" + std::to_string(r.height));
  });

  c.toolbar = c.tk->createPanel(w, unit("图片框1", {0, 2, 1064, 26}));
  c.music = c.tk->createPanel(w, unit("图片框2", {0, 40, 406, 416}));
  c.menuButton =
      c.tk->createImageButton(w, unit("图形按钮1", {2, 0, 23, 24}, "", "", Picture::ProductMark));
  // The same menu as the "popup" command opens, but from within a click, where there is an event
  // to go by.
  c.menuButton->clicked.bind([] {
    say("clicked 图形按钮1");
    check->menu->popupAtPointer();
  });
  c.menuButton->rightButtonDown.bind([](int x, int y, unsigned m) {
    say("right 图形按钮1 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(m));
  });
  c.toolbar->mouseMoved.bind([](int x, int y, unsigned m) {
    say("moved 图片框1 " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(m));
  });

  // One row of a button table; its fields are passed on to unit() in this order.
  struct B {
    const char* name;
    Rect r;
    const char* caption;
    const char* hint;
    Picture pic;
  };
  const B toolbarButtons[] = {
      {"音乐", {26, 4, 34, 16}, "音乐", "音乐", Picture::None},
      {"超级按钮1", {62, 4, 33, 16}, "后退", "后退", Picture::None},
      {"超级按钮2", {94, 4, 34, 16}, "前进", "前进", Picture::None},
      {"超级按钮3", {132, 4, 32, 16}, "停止", "停止", Picture::None},
      {"超级按钮4", {170, 4, 32, 16}, "刷新", "刷新", Picture::None},
      {"超级按钮5", {208, 4, 32, 16}, "主页", "主页", Picture::None},
      {"超级按钮6", {242, 4, 42, 16}, "收藏夹", "收藏夹", Picture::None},
  };
  for (const auto& b : toolbarButtons) {
    // The place in c.buttons matters: the names are matched to the buttons by index further down,
    // so a button added here needs its name at the same place there.
    c.buttons.push_back(
        c.tk->createStyledButton(*c.toolbar, unit(b.name, b.r, b.caption, b.hint, b.pic)));
  }
  c.edit = c.tk->createEditBox(*c.toolbar, unit("搜索框", {286, 4, 368, 20}));
  // The key is printed before the decision, so the swallowed ones show up on stdout as well.
  c.edit->keyDown.bind([](unsigned code, unsigned m) {
    say("key 搜索框 " + std::to_string(code) + " " + std::to_string(m));
    // Enter and "x" are swallowed: they never reach the box.
    return code == kKeyEnter || code == 'x';
  });
  auto labelDesign = unit("透明标签1", {286, 4, 370, 20});
  // Starts hidden because it covers the whole search box; until the "label" command shows it,
  // presses there are meant for the box.
  labelDesign.visible = false;
  c.label = c.tk->createTransparentLabel(*c.toolbar, labelDesign);
  c.label->leftButtonDown.bind([] { say("press 透明标签1"); });
  c.buttons.push_back(
      c.tk->createStyledButton(*c.toolbar, unit("超级按钮8", {654, 4, 48, 20}, ">> 转到", "跳转")));
  c.combo = c.tk->createComboBox(*c.toolbar, unit("搜索分类组合框", {702, 4, 80, 20}));
  for (const char* item : {"网页搜索", "图片搜索", "音乐搜索", "视频搜索"}) c.combo->append(item);
  // Chosen before the handler is bound, so this first selection prints no line.
  c.combo->setSelection(0);
  c.combo->selectionChanged.bind(
      [] { say("selection 搜索分类组合框 " + std::to_string(check->combo->selection())); });
  // A local variable, as no handler or command needs it. Declared after c, it is destroyed before
  // the toolbar that c owns. The same goes for the other units kept in locals below.
  auto engines = c.tk->createComboBox(*c.toolbar, unit("搜索商组合框", {782, 4, 80, 20}));
  for (const char* item : {"百度", "必应", "搜狗"}) engines->append(item);
  engines->setSelection(0);
  c.buttons.push_back(c.tk->createStyledButton(
      *c.toolbar, unit("搜索按钮", {861, 4, 57, 20}, "搜索", "搜索", Picture::MagnifyingGlass)));
  c.drives = c.tk->createDriveSelector(*c.toolbar, unit("驱动器框1", {920, 4, 104, 20}));
  c.drives->driveChanged.bind([] { say("drive " + check->drives->drive()); });

  // The favorites panel's small buttons, in the window itself, below the toolbar.
  c.buttons.push_back(c.tk->createStyledButton(
      w, unit("超级5", {420, 40, 6, 16}, ">", "展开收藏夹", Picture::None, Font::Song12)));
  c.buttons.push_back(c.tk->createStyledButton(
      w, unit("超级2", {430, 40, 10, 20}, "<", "后退", Picture::None, Font::Song12)));
  c.buttons.push_back(c.tk->createStyledButton(
      w, unit("超级1", {444, 40, 10, 20}, ">", "前进", Picture::None, Font::Song12)));
  auto drives2 = c.tk->createDriveSelector(w, unit("驱动器框2", {454, 40, 144, 20}));
  c.buttons.push_back(c.tk->createStyledButton(
      w, unit("超级3", {606, 40, 20, 16}, "", "向上一级", Picture::FolderUp)));
  c.buttons.push_back(c.tk->createStyledButton(
      w, unit("超级4", {628, 40, 16, 16}, "<<", "隐藏收藏夹", Picture::None, Font::Song12)));
  auto songLabel =
      c.tk->createLabel(w, unit("宋体样张", {420, 70, 300, 16}, "宋体样张：收藏夹 后退 前进", "",
                                Picture::None, Font::Song12));

  // The music panel's units.
  const B musicButtons[] = {
      {"按钮2", {6, 168, 40, 24}, "添加", "", Picture::None},
      {"删除表项按钮", {56, 168, 62, 24}, "删除选中", "", Picture::None},
      {"删除表项按钮1", {128, 168, 62, 24}, "打开列表", "", Picture::None},
      {"全部删除按钮", {200, 168, 60, 24}, "全部删除", "", Picture::None},
      {"全部删除按钮1", {270, 168, 46, 24}, "隐藏", "", Picture::None},
  };
  for (const auto& b : musicButtons) {
    // Plain buttons, not styled ones, but appended to the same list, so their names follow those
    // of the toolbar and the favorites.
    c.buttons.push_back(c.tk->createButton(*c.music, unit(b.name, b.r, b.caption, b.hint, b.pic)));
  }
  c.radio = c.tk->createRadioButton(*c.music, unit("单选框1", {320, 168, 72, 16}, "循环播放"));
  c.radio->clicked.bind(
      [] { say(std::string("clicked 单选框1 ") + (check->radio->checked() ? "1" : "0")); });
  c.list = c.tk->createReportList(*c.music, unit("超级列表框1", {6, 194, 390, 216}),
                                  {{"歌曲地址", 300}});
  // The event brings no row, so the list is asked for its selection.
  c.list->rowActivated.bind(
      [] { say("activated 超级列表框1 " + std::to_string(check->list->selection())); });
  c.list->rightButtonDown.bind([](int x, int y, unsigned) {
    say("right 超级列表框1 " + std::to_string(x) + " " + std::to_string(y));
  });
  auto saveSpec = unit("超级按钮7", {320, 198, 72, 12}, "保存曲目列表", "保存曲目列表");
  // Disabled, and placed inside the area of the list. It is not in c.buttons, so it gets no click
  // handler and the "move" command does not know it.
  saveSpec.enabled = false;
  c.saveList = c.tk->createStyledButton(*c.music, saveSpec);
  auto caption = c.tk->createLabel(*c.music, unit("标签1", {6, 6, 80, 16}, "输入网络URL:"));

  // In the order in which the buttons were appended above: 9 of the toolbar, 5 of the favorites, 5
  // of the music panel. The loop below runs over the buttons, so this list must not be the shorter
  // one.
  const char* names[] = {"音乐",          "超级按钮1",    "超级按钮2",    "超级按钮3",
                         "超级按钮4",     "超级按钮5",    "超级按钮6",    "超级按钮8",
                         "搜索按钮",      "超级5",        "超级2",        "超级1",
                         "超级3",         "超级4",        "按钮2",        "删除表项按钮",
                         "删除表项按钮1", "全部删除按钮", "全部删除按钮1"};
  for (std::size_t i = 0; i < c.buttons.size(); ++i) {
    std::string name = names[i];
    // The name is captured by value, because the variable ends with each turn of the loop.
    c.buttons[i]->clicked.bind([name] { say("clicked " + name); });
    c.units[name] = c.buttons[i].get();
  }
  c.units["搜索框"] = c.edit.get();
  c.units["图片框1"] = c.toolbar.get();

  c.timer = c.tk->createTimer();
  c.timer->tick.bind([] { ++check->ticks; });
  c.counter = c.tk->createTimer();
  // Sets both intervals to 0 first, so the line is printed once per "timer" command and no more
  // ticks are added.
  c.counter->tick.bind([] {
    check->counter->setInterval(0);
    check->timer->setInterval(0);
    say("ticks " + std::to_string(check->ticks));
  });

  MenuDesign menu;
  menu.caption = "菜单";
  for (const char* item : {"打开", "网页另存", "-", "音乐"})
    menu.children.push_back({item, false, {}});
  MenuDesign tools{
      "工具",
      false,
      {{"显示器", false, {}}, {"计算器", false, {}}, {"-", false, {}}, {"关闭计算机", false, {}}}};
  // Copied with its rows, so the submenu has to be complete before this line.
  menu.children.push_back(tools);
  menu.children.push_back({"-", false, {}});
  menu.children.push_back({"工具栏", true, {}});
  menu.children.push_back({"菜单可透明", false, {}});
  menu.children.push_back({"窗口总在前", false, {}});
  menu.children.push_back({"-", false, {}});
  menu.children.push_back({"退出", false, {}});
  c.menu = c.tk->createMenu(w, menu);
  for (const char* item :
       {"打开", "音乐", "显示器", "工具栏", "菜单可透明", "窗口总在前", "退出"}) {
    std::string caption = item;
    // Found by caption, also inside the submenu, as with 显示器. The pointer is captured by the
    // handler and is good only as long as c.menu exists.
    MenuItem* mi = c.menu->item(caption);
    mi->clicked.bind([mi, caption] {
      // Printed before the change in the next line, so the digit for 窗口总在前 is the state that the
      // click found.
      say("menu " + caption + " " + (mi->checked() ? "1" : "0"));
      if (caption == "窗口总在前") mi->setChecked(!mi->checked());
    });
  }

  // Opened for writing too, so that the open does not wait for the test, and so that the FIFO
  // still has a writer when the test closes its end between two commands; otherwise the reading
  // side would see an end of file.
  const int fd = open(argv[1], O_RDWR | O_NONBLOCK);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  GIOChannel* channel = g_io_channel_unix_new(fd);
  g_io_channel_set_flags(channel, G_IO_FLAG_NONBLOCK, nullptr);
  g_io_add_watch(channel, G_IO_IN, onCommand, nullptr);

  w.setVisible(true);
  // Printed once the FIFO is watched and the window was told to show. Commands sent from now on
  // are taken up by the loop below.
  say("ready");
  const int code = c.tk->run();
  // A dialog still open at the end is closed here, with its units, while the toolkit and the main
  // window still exist. If there is none, nothing happens.
  c.dialog.reset();
  g_io_channel_unref(channel);
  // The channel does not close a descriptor it was given unless told to, so it is closed here,
  // after the channel's reference is dropped.
  close(fd);
  return code;
}
