/*
 * Builds the main window in one pass: the units on the window itself, then those inside the
 * toolbar and music panels, and the menus last. Within a container a later unit lies above an
 * earlier one, so the order of the create calls is part of the design. Small helpers fill in the
 * design records, and the places given here are starting values that the layouts in browse partly
 * replace. No event is bound here.
 */
#include "model/main-window.h"

#include "model/file-lists.h"

namespace zelmora {
namespace {

using platform::Font;
using platform::Picture;
using platform::Rect;
using platform::UnitDesign;

// Fields not set here keep the defaults of UnitDesign. Callers adjust the returned record, for
// example its picture or enabled flag, before passing it to a create call.
UnitDesign unit(const char* name, Rect rect, bool visible = true) {
  UnitDesign s;
  s.name = name;
  s.rect = rect;
  s.visible = visible;
  return s;
}

UnitDesign styled(const char* name, Rect rect, const char* caption, const char* hint,
                  bool visible = true, Font font = Font::Default) {
  UnitDesign s = unit(name, rect, visible);
  s.caption = caption;
  s.hint = hint;
  s.font = font;
  return s;
}

UnitDesign captioned(const char* name, Rect rect, const char* caption) {
  UnitDesign s = unit(name, rect);
  s.caption = caption;
  return s;
}

platform::MenuDesign item(const char* caption, bool checked = false) {
  return platform::MenuDesign{caption, checked, {}};
}

platform::MenuDesign separator() { return item("-"); }

// The captions are also lookup keys: the browsing code finds "工具栏" and "菜单可透明" by this text, so a
// caption changed here must be changed there as well.
platform::MenuDesign mainMenu() {
  return platform::MenuDesign{
      "菜单",
      false,
      {
          item("打开"),
          item("网页另存"),
          item("文件另存"),
          separator(),
          item("音乐"),
          item("打开收藏夹"),
          separator(),
          platform::MenuDesign{
              "工具",
              false,
              {item("显示器"), item("计算器"), item("记事本"), item("音量控制"), separator(),
               item("注销计算机"), item("重启计算机"), item("关闭计算机")}},
          separator(),
          item("工具栏", true),
          item("菜单可透明"),
          separator(),
          item("隐藏窗体"),
          item("最小化窗口"),
          separator(),
          item("关于·说明"),
          item("窗口总在前"),
          separator(),
          item("退出"),
      }};
}

platform::MenuDesign addMenu() {
  return platform::MenuDesign{"添加", false, {item("添加本地音频"), item("添加网络URL")}};
}

}  // namespace

MainWindow createMainWindow(platform::Toolkit& tk,
                            const std::function<void(platform::WebView&)>& mainViewMade) {
  MainWindow m;
  platform::WindowDesign ws;
  ws.name = "主窗口";
  ws.rect = {50, 50, 1095, 579};
  ws.borderless = true;
  ws.white = true;
  m.window = tk.createWindow(ws);
  platform::Container& w = *m.window;

  // applyShownLayout keeps the view's left and width, so 456 and 104 last until applyHiddenLayout,
  // onToolbarItem or the size rule moves the view to left 0.
  m.超文本浏览框1 = tk.createWebView(w, unit("超文本浏览框1", {456, 56, 104, 120}));
  // Runs before the window's other units exist, so the callback can work only with the view it is
  // given. An empty function is skipped.
  if (mainViewMade) mainViewMade(*m.超文本浏览框1);
  // Starts hidden although "工具栏" starts checked; onTimer1Tick shows it once the pointer enters the
  // top band.
  m.图片框1 = tk.createPanel(w, unit("图片框1", {0, 2, 1064, 26}, false));
  m.图片框2 = tk.createPanel(w, unit("图片框2", {216, 120, 406, 416}, false));
  m.收藏夹浏览框 = tk.createWebView(w, unit("收藏夹浏览框", {48, 40, 224, 256}, false));
  // The layouts move only the tops of 超级1 to 超级5 and 驱动器框2, so the lefts and sizes given here stay
  // in force. The row ends with 超级4 at 208 + 16 = 224, the width the layouts give the favorites
  // view below it.
  m.超级5 = tk.createStyledButton(
      w, styled("超级5", {0, 24, 6, 16}, ">", "展开收藏夹", false, Font::Song12));
  m.超级2 =
      tk.createStyledButton(w, styled("超级2", {10, 24, 10, 20}, "<", "后退", false, Font::Song12));
  m.超级1 =
      tk.createStyledButton(w, styled("超级1", {24, 24, 10, 20}, ">", "前进", false, Font::Song12));
  m.驱动器框2 = tk.createDriveSelector(w, unit("驱动器框2", {34, 24, 144, 20}, false));
  UnitDesign up = styled("超级3", {186, 24, 20, 16}, "", "向上一级", false);
  up.picture = Picture::FolderUp;
  m.超级3 = tk.createStyledButton(w, up);
  m.超级4 = tk.createStyledButton(
      w, styled("超级4", {208, 24, 16, 16}, "<<", "隐藏收藏夹", false, Font::Song12));
  // Created last of the window's units, so it lies above all of them: the toolbar leaves its
  // first 26 pixels to it, and with the toolbar hidden the favorites panel's row (top 2) and
  // view (top 18) reach into its corner without covering it.
  UnitDesign menuButton = unit("图形按钮1", {2, 0, 23, 24});
  menuButton.picture = Picture::ProductMark;
  m.图形按钮1 = tk.createImageButton(w, menuButton);
  m.时钟1 = tk.createTimer();
  // onTimer1TickOrSleep puts this period back after a sleep. The hide countdown is counted in
  // ticks, so a longer interval keeps the toolbar on screen longer.
  m.时钟1->setInterval(1);
  m.通用对话框1 = tk.createFileDialog(*m.window, "", kSaveAsList);

  // Places from here on are relative to the panel, which starts at window row 2: a top of 4 is
  // window row 6.
  platform::Container& bar = *m.图片框1;
  m.音乐 = tk.createStyledButton(bar, styled("音乐", {26, 4, 34, 16}, "音乐", "音乐"));
  m.超级按钮1 = tk.createStyledButton(bar, styled("超级按钮1", {62, 4, 33, 16}, "后退", "后退"));
  m.超级按钮2 = tk.createStyledButton(bar, styled("超级按钮2", {94, 4, 34, 16}, "前进", "前进"));
  m.超级按钮3 = tk.createStyledButton(bar, styled("超级按钮3", {132, 4, 32, 16}, "停止", "停止"));
  m.超级按钮4 = tk.createStyledButton(bar, styled("超级按钮4", {170, 4, 32, 16}, "刷新", "刷新"));
  m.超级按钮5 = tk.createStyledButton(bar, styled("超级按钮5", {208, 4, 32, 16}, "主页", "主页"));
  m.超级按钮6 =
      tk.createStyledButton(bar, styled("超级按钮6", {242, 4, 42, 16}, "收藏夹", "收藏夹"));
  m.搜索框 = tk.createEditBox(bar, unit("搜索框", {286, 4, 368, 20}));
  // Created after the box, so it lies above it.
  m.透明标签1 = tk.createTransparentLabel(bar, unit("透明标签1", {286, 4, 370, 20}, false));
  // 透明标签1 ends at 286 + 370 = 656, two pixels past this button's left edge at 654. Being created
  // later, the button lies above that overlap and keeps its full width for clicks.
  m.超级按钮8 =
      tk.createStyledButton(bar, styled("超级按钮8", {654, 4, 48, 20}, ">> 转到", "跳转"));
  m.搜索分类组合框 = tk.createComboBox(bar, unit("搜索分类组合框", {702, 4, 80, 20}));
  m.搜索商组合框 = tk.createComboBox(bar, unit("搜索商组合框", {782, 4, 80, 20}));
  UnitDesign search = styled("搜索按钮", {861, 4, 57, 20}, "搜索", "搜索");
  search.picture = Picture::MagnifyingGlass;
  m.搜索按钮 = tk.createStyledButton(bar, search);
  m.驱动器框1 = tk.createDriveSelector(bar, unit("驱动器框1", {920, 4, 104, 20}));

  // These units are marked visible but sit in a panel that starts hidden, so they appear when the
  // panel is shown.
  platform::Container& music = *m.图片框2;
  m.播放器1 = tk.createMediaPlayer(music, unit("播放器1", {6, 6, 390, 160}));
  m.按钮2 = tk.createButton(music, captioned("按钮2", {6, 168, 40, 24}, "添加"));
  m.删除表项按钮 = tk.createButton(music, captioned("删除表项按钮", {56, 168, 62, 24}, "删除选中"));
  m.删除表项按钮1 =
      tk.createButton(music, captioned("删除表项按钮1", {128, 168, 62, 24}, "打开列表"));
  m.全部删除按钮 =
      tk.createButton(music, captioned("全部删除按钮", {200, 168, 60, 24}, "全部删除"));
  m.全部删除按钮1 = tk.createButton(music, captioned("全部删除按钮1", {270, 168, 46, 24}, "隐藏"));
  m.单选框1 = tk.createRadioButton(music, captioned("单选框1", {320, 168, 72, 16}, "循环播放"));
  // The single column ends at 6 + 300 = 306 in the panel, which leaves the header free of text
  // where 超级按钮7 starts at 320.
  m.超级列表框1 = tk.createReportList(music, unit("超级列表框1", {6, 194, 390, 216}),
                                      {platform::ReportColumn{"歌曲地址", 300}});
  // Created after the list, so it lies over the list's header row.
  UnitDesign save = styled("超级按钮7", {320, 198, 72, 12}, "保存曲目列表", "保存曲目列表");
  // The button takes no clicks until it is enabled elsewhere.
  save.enabled = false;
  m.超级按钮7 = tk.createStyledButton(music, save);
  m.时钟2 = tk.createTimer();
  m.通用对话框2 = tk.createFileDialog(*m.window, kAudioFilter, "");

  m.菜单 = tk.createMenu(*m.window, mainMenu());
  m.添加 = tk.createMenu(*m.window, addMenu());
  return m;
}

}  // namespace zelmora
