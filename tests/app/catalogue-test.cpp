// The catalogue of both windows: every unit's kind, container, geometry, initial state and
// texts, and both popup menus.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/app/viewer-fixture.h"

namespace zelmora::testing {
namespace {

using platform::Font;
using platform::Picture;
using platform::Rect;

// Checks the units of a freshly built viewer and of the URL dialog against hand-written tables.
// checkRows compares a table with three sources: the toolkit's creation log for kind and
// container, the live unit for place and state, and the design it was made from for texts, picture
// and font. designOf finds that design by trying the fake classes in turn; a unit of a class it
// does not try yields nullptr and fails its row. Creation order in the log also stands for
// stacking order. Tests that call start() see the state after start-up, the others the state
// before it.
const platform::UnitDesign* designOf(const platform::Unit* u) {
  if (auto* x = dynamic_cast<const fake::Panel*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::Button*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::ImageButton*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::EditBox*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::TransparentLabel*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::Label*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::ComboBox*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::DriveSelector*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::RadioButton*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::ReportList*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::WebView*>(u)) return &x->design;
  if (auto* x = dynamic_cast<const fake::MediaPlayer*>(u)) return &x->design;
  return nullptr;
}

// One expected unit. parent is the name of the container and is matched, together with name,
// against the creation log. The tables fill the members by position, so a new member has to be
// added at the same place in their rows.
struct Row {
  const platform::Unit* unit;
  const char* name;
  const char* kind;
  const char* parent;
  Rect rect;
  bool visible;
  bool enabled;
  const char* caption;
  const char* hint;
  Picture picture;
  Font font;
};

// Names for the values of two neighbouring bool members; with bare true and false in positional
// rows, visible and enabled could be swapped unnoticed.
constexpr bool kShown = true, kHidden = false, kOn = true, kOff = false;

// The rows made here hold plain pointers to units of the fixture's viewer, so they are usable only
// while that viewer lives.
class CatalogueTest : public ViewerTest {
 protected:
  // Visible and enabled are the values after binding but before the window is shown. A unit's
  // visible flag is its own, not its container's: 音乐 is listed as shown although 图片框1 around it is
  // hidden. Rectangles inside a panel are relative to it, as 播放器1 at 6, 6 in a panel that starts
  // at 216, 120 shows.
  std::vector<Row> mainRows() {
    const MainWindow& m = v.main;
    const char* win = "主窗口";
    return {
        // clang-format off: one unit a row, as the catalogue's own table reads
        {m.超文本浏览框1.get(),
         "超文本浏览框1",
         "web view",
         win,
         {456, 56, 104, 120},
         kShown,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.图形按钮1.get(),
         "图形按钮1",
         "image button",
         win,
         {2, 0, 23, 24},
         kShown,
         kOn,
         "",
         "",
         Picture::ProductMark,
         Font::Default},
        {m.图片框1.get(),
         "图片框1",
         "panel",
         win,
         {0, 2, 1064, 26},
         kHidden,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.图片框2.get(),
         "图片框2",
         "panel",
         win,
         {216, 120, 406, 416},
         kHidden,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.收藏夹浏览框.get(),
         "收藏夹浏览框",
         "web view",
         win,
         {48, 40, 224, 256},
         kHidden,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.超级5.get(),
         "超级5",
         "styled button",
         win,
         {0, 24, 6, 16},
         kHidden,
         kOn,
         ">",
         "展开收藏夹",
         Picture::None,
         Font::Song12},
        {m.超级2.get(),
         "超级2",
         "styled button",
         win,
         {10, 24, 10, 20},
         kHidden,
         kOn,
         "<",
         "后退",
         Picture::None,
         Font::Song12},
        {m.超级1.get(),
         "超级1",
         "styled button",
         win,
         {24, 24, 10, 20},
         kHidden,
         kOn,
         ">",
         "前进",
         Picture::None,
         Font::Song12},
        {m.驱动器框2.get(),
         "驱动器框2",
         "drive selector",
         win,
         {34, 24, 144, 20},
         kHidden,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.超级3.get(),
         "超级3",
         "styled button",
         win,
         {186, 24, 20, 16},
         kHidden,
         kOn,
         "",
         "向上一级",
         Picture::FolderUp,
         Font::Default},
        {m.超级4.get(),
         "超级4",
         "styled button",
         win,
         {208, 24, 16, 16},
         kHidden,
         kOn,
         "<<",
         "隐藏收藏夹",
         Picture::None,
         Font::Song12},

        {m.音乐.get(),
         "音乐",
         "styled button",
         "图片框1",
         {26, 4, 34, 16},
         kShown,
         kOn,
         "音乐",
         "音乐",
         Picture::None,
         Font::Default},
        {m.超级按钮1.get(),
         "超级按钮1",
         "styled button",
         "图片框1",
         {62, 4, 33, 16},
         kShown,
         kOff,  // by design on; the bindings turn it off until there is history
         "后退",
         "后退",
         Picture::None,
         Font::Default},
        {m.超级按钮2.get(),
         "超级按钮2",
         "styled button",
         "图片框1",
         {94, 4, 34, 16},
         kShown,
         kOff,  // by design on; the bindings turn it off until there is history
         "前进",
         "前进",
         Picture::None,
         Font::Default},
        {m.超级按钮3.get(),
         "超级按钮3",
         "styled button",
         "图片框1",
         {132, 4, 32, 16},
         kShown,
         kOn,
         "停止",
         "停止",
         Picture::None,
         Font::Default},
        {m.超级按钮4.get(),
         "超级按钮4",
         "styled button",
         "图片框1",
         {170, 4, 32, 16},
         kShown,
         kOn,
         "刷新",
         "刷新",
         Picture::None,
         Font::Default},
        {m.超级按钮5.get(),
         "超级按钮5",
         "styled button",
         "图片框1",
         {208, 4, 32, 16},
         kShown,
         kOn,
         "主页",
         "主页",
         Picture::None,
         Font::Default},
        {m.超级按钮6.get(),
         "超级按钮6",
         "styled button",
         "图片框1",
         {242, 4, 42, 16},
         kShown,
         kOn,
         "收藏夹",
         "收藏夹",
         Picture::None,
         Font::Default},
        {m.搜索框.get(),
         "搜索框",
         "edit box",
         "图片框1",
         {286, 4, 368, 20},
         kShown,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.透明标签1.get(),
         "透明标签1",
         "transparent label",
         "图片框1",
         {286, 4, 370, 20},
         kHidden,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.超级按钮8.get(),
         "超级按钮8",
         "styled button",
         "图片框1",
         {654, 4, 48, 20},
         kShown,
         kOn,
         ">> 转到",
         "跳转",
         Picture::None,
         Font::Default},
        {m.搜索分类组合框.get(),
         "搜索分类组合框",
         "combo box",
         "图片框1",
         {702, 4, 80, 20},
         kShown,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.搜索商组合框.get(),
         "搜索商组合框",
         "combo box",
         "图片框1",
         {782, 4, 80, 20},
         kShown,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.搜索按钮.get(),
         "搜索按钮",
         "styled button",
         "图片框1",
         {861, 4, 57, 20},
         kShown,
         kOn,
         "搜索",
         "搜索",
         Picture::MagnifyingGlass,
         Font::Default},
        {m.驱动器框1.get(),
         "驱动器框1",
         "drive selector",
         "图片框1",
         {920, 4, 104, 20},
         kShown,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},

        {m.播放器1.get(),
         "播放器1",
         "media player",
         "图片框2",
         {6, 6, 390, 160},
         kShown,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.按钮2.get(),
         "按钮2",
         "button",
         "图片框2",
         {6, 168, 40, 24},
         kShown,
         kOn,
         "添加",
         "",
         Picture::None,
         Font::Default},
        {m.删除表项按钮.get(),
         "删除表项按钮",
         "button",
         "图片框2",
         {56, 168, 62, 24},
         kShown,
         kOn,
         "删除选中",
         "",
         Picture::None,
         Font::Default},
        {m.删除表项按钮1.get(),
         "删除表项按钮1",
         "button",
         "图片框2",
         {128, 168, 62, 24},
         kShown,
         kOn,
         "打开列表",
         "",
         Picture::None,
         Font::Default},
        {m.全部删除按钮.get(),
         "全部删除按钮",
         "button",
         "图片框2",
         {200, 168, 60, 24},
         kShown,
         kOn,
         "全部删除",
         "",
         Picture::None,
         Font::Default},
        {m.全部删除按钮1.get(),
         "全部删除按钮1",
         "button",
         "图片框2",
         {270, 168, 46, 24},
         kShown,
         kOn,
         "隐藏",
         "",
         Picture::None,
         Font::Default},
        {m.单选框1.get(),
         "单选框1",
         "radio button",
         "图片框2",
         {320, 168, 72, 16},
         kShown,
         kOn,
         "循环播放",
         "",
         Picture::None,
         Font::Default},
        {m.超级列表框1.get(),
         "超级列表框1",
         "report list",
         "图片框2",
         {6, 194, 390, 216},
         kShown,
         kOn,
         "",
         "",
         Picture::None,
         Font::Default},
        {m.超级按钮7.get(),
         "超级按钮7",
         "styled button",
         "图片框2",
         {320, 198, 72, 12},
         kShown,
         kOff,
         "保存曲目列表",
         "保存曲目列表",
         Picture::None,
         Font::Default},
        // clang-format on
    };
  }

  // Position of a unit in the creation log, or -1 when it was not created in that container. The
  // container is part of the key because names repeat: 按钮2 exists in the music panel and again in
  // the URL dialog.
  int createdIndex(const std::string& name, const std::string& parent) const {
    for (std::size_t i = 0; i < tk.created.size(); ++i) {
      if (tk.created[i].name == name && tk.created[i].parent == parent) return static_cast<int>(i);
    }
    return -1;
  }
};

// Proves that the listed units exist and match, not that there are no others; callers compare the
// counts for that. A failed ASSERT leaves only this function, so the remaining rows go unchecked
// while the calling test runs on.
void checkRows(const std::vector<Row>& rows, const std::vector<fake::Created>& created) {
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(r.unit, nullptr);
    const platform::UnitDesign* design = designOf(r.unit);
    ASSERT_NE(design, nullptr);
    // Searched by name and container together, so a unit made in the wrong panel counts as not
    // created.
    auto it = std::find_if(created.begin(), created.end(), [&](const fake::Created& c) {
      return c.name == r.name && c.parent == r.parent;
    });
    ASSERT_NE(it, created.end()) << "not created in " << r.parent;
    EXPECT_EQ(it->kind, r.kind);
    EXPECT_EQ(design->name, r.name);
    // Place, visibility and enabled state come from the live unit, since binding may have changed
    // them after creation; the texts, picture and font below come from the design.
    EXPECT_EQ(r.unit->rect(), r.rect);
    EXPECT_EQ(r.unit->visible(), r.visible);
    EXPECT_EQ(r.unit->enabled(), r.enabled);
    EXPECT_EQ(design->caption, r.caption);
    EXPECT_EQ(design->hint, r.hint);
    EXPECT_EQ(design->picture, r.picture);
    EXPECT_EQ(design->font, r.font);
  }
}

// Checks the table in both directions: checkRows finds a unit that is missing, the counts find one
// that is extra. With 34 rows plus the window the log must hold 35 entries.
TEST_F(CatalogueTest, MainWindowUnits) {
  const std::vector<Row> rows = mainRows();
  checkRows(rows, tk.created);
  // Nothing beyond the table: the window itself and its 34 units.
  std::set<std::string> names;
  // The container prefix keeps equal names in different containers apart, so a set smaller than
  // the log means that the same unit was created twice.
  for (const fake::Created& c : tk.created) names.insert(c.parent + "/" + c.name);
  EXPECT_EQ(tk.created.size(), rows.size() + 1);
  EXPECT_EQ(names.size(), rows.size() + 1);
}

// The window before start-up: no title and not yet shown. The rectangle checked here is only the
// initial one, since the start-up sequence makes the window cover the screen.
TEST_F(CatalogueTest, MainWindowItself) {
  const platform::WindowDesign& ws = window().windowDesign;
  EXPECT_EQ(ws.name, "主窗口");
  EXPECT_EQ(ws.title, "");
  EXPECT_EQ(ws.rect, (Rect{50, 50, 1095, 579}));
  EXPECT_TRUE(ws.borderless);
  EXPECT_TRUE(ws.white);
  EXPECT_EQ(v.main.window->title(), "");
  EXPECT_FALSE(v.main.window->visible());
  EXPECT_FALSE(v.main.window->keepAbove());
  EXPECT_FALSE(window().minimized);
  EXPECT_EQ(tk.created.front().name, "主窗口");
  EXPECT_EQ(tk.created.front().kind, "window");
}

// Works out what can be seen after start-up from the flags of unit and container together. Many
// units are flagged visible inside hidden panels, so the unit's flag alone would put most of the
// toolbar into the result.
TEST_F(CatalogueTest, AtStartOnlyTheMenuButtonAndTheMainViewShow) {
  start();
  std::set<std::string> onScreen;
  for (const Row& r : mainRows()) {
    // A parent that is neither the window nor 图片框1 is taken to be 图片框2; a further container in the
    // table would need its own branch.
    bool parentShown = std::string(r.parent) == "主窗口" ||
                       (std::string(r.parent) == "图片框1" ? v.main.图片框1->visible()
                                                           : v.main.图片框2->visible());
    if (r.unit->visible() && parentShown) onScreen.insert(r.name);
  }
  EXPECT_EQ(onScreen, (std::set<std::string>{"超文本浏览框1", "图形按钮1"}));
  EXPECT_FALSE(v.main.超级按钮7->enabled());
}

// Takes creation order as stacking order among siblings. Reordering the code that makes the units
// can therefore change what is seen or clicked without changing a rectangle: 透明标签1 and 搜索框, for
// instance, overlap almost completely at 286, 4.
TEST_F(CatalogueTest, StackingOrder) {
  // Each of these must lie above the other: created later in the same container.
  struct Above {
    const char* upper;
    const char* lower;
    const char* parent;
  };
  const Above pairs[] = {
      {"透明标签1", "搜索框", "图片框1"},
      {"超级按钮7", "超级列表框1", "图片框2"},
      // The toolbar leaves the top-left corner to the menu button.
      {"图形按钮1", "图片框1", "主窗口"},
      {"图形按钮1", "超文本浏览框1", "主窗口"},
      {"图片框1", "超文本浏览框1", "主窗口"},
      {"收藏夹浏览框", "超文本浏览框1", "主窗口"},
  };
  for (const Above& p : pairs) {
    SCOPED_TRACE(std::string(p.upper) + " over " + p.lower);
    int upper = createdIndex(p.upper, p.parent);
    int lower = createdIndex(p.lower, p.parent);
    // Both positions must be real before they are compared. With a missing lower unit at -1, an
    // upper unit that was found would satisfy the comparison below.
    ASSERT_GE(upper, 0);
    ASSERT_GE(lower, 0);
    EXPECT_GT(upper, lower);
  }
}

// Covers what the rows of the main table cannot hold, before start-up has run. 时钟2 stands at 0
// here and gets its period of 100 only in the start-up sequence.
TEST_F(CatalogueTest, TimersDialogsAndList) {
  EXPECT_EQ(v.main.时钟1->interval(), 1);
  EXPECT_EQ(v.main.时钟2->interval(), 0);

  const auto& d1 = fake::as<fake::FileDialog>(v.main.通用对话框1);
  EXPECT_EQ(d1.kind(), platform::FileDialog::Kind::Open);
  EXPECT_EQ(d1.filter(), "");
  EXPECT_EQ(d1.fileName(), "");
  EXPECT_EQ(d1.alternateFilter(),
            "所有文件(*.*)|*.*|HTML 文件|*.HTML|HTM 文件|*.HTM|TXT 文件|*.TXT|BAT 文件|*.BAT|"
            "GIF 文件|*.GIF|JPEG 文件|*.jpg|PNG 文件|*.PNG|SWF 文件|*.SWF");

  const auto& d2 = fake::as<fake::FileDialog>(v.main.通用对话框2);
  EXPECT_EQ(d2.kind(), platform::FileDialog::Kind::Open);
  EXPECT_EQ(d2.filter(), "MP3格式|*.MP3|WMA格式|*.WMA|WAV格式|*.WAV|所有文件(*.*)|*.*");
  EXPECT_EQ(d2.fileName(), "");

  const auto& list = fake::as<fake::ReportList>(v.main.超级列表框1);
  // Has to stop the test on failure, since the next two lines index the first column.
  ASSERT_EQ(list.columns.size(), 1u);
  EXPECT_EQ(list.columns[0].title, "歌曲地址");
  EXPECT_EQ(list.columns[0].width, 300);
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_EQ(list.selection(), -1);

  EXPECT_EQ(v.main.搜索框->text(), "");
}

// A menu tree as "caption" lines, children indented, "*" after a checked item.
void outline(const platform::MenuDesign& design, int depth, std::vector<std::string>& out) {
  // Walks depth first, so a submenu's items directly follow their parent. The root's own caption
  // is not written, which is why the menu test compares it separately. Depth 0 gives no indent and
  // depth 1 gives two blanks, as for 计算器 under 工具.
  for (const auto& c : design.children) {
    out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + c.caption +
                  (c.checked ? " *" : ""));
    outline(c, depth + 1, out);
  }
}

// Compares whole outlines instead of single items, so a missing, extra, moved or wrongly nested
// item shows up. A "-" is a separator and is compared like the other children.
TEST_F(CatalogueTest, PopupMenus) {
  std::vector<std::string> main;
  outline(menu().design, 0, main);
  EXPECT_EQ(menu().design.caption, "菜单");
  const std::vector<std::string> expected{
      "打开",
      "网页另存",
      "文件另存",
      "-",
      "音乐",
      "打开收藏夹",
      "-",
      "工具",
      "  显示器",
      "  计算器",
      "  记事本",
      "  音量控制",
      "  -",
      "  注销计算机",
      "  重启计算机",
      "  关闭计算机",
      "-",
      "工具栏 *",
      "菜单可透明",
      "-",
      "隐藏窗体",
      "最小化窗口",
      "-",
      "关于·说明",
      "窗口总在前",
      "-",
      "退出",
  };
  EXPECT_EQ(main, expected);
  // The outline above reads the design; these lines read the live items, whose check marks have to
  // agree with it.
  EXPECT_TRUE(menu().item("工具栏")->checked());
  EXPECT_FALSE(menu().item("菜单可透明")->checked());
  EXPECT_FALSE(menu().item("窗口总在前")->checked());
  EXPECT_EQ(menu().popups, 0);

  auto& add = fake::as<fake::Menu>(v.main.添加);
  std::vector<std::string> addItems;
  outline(add.design, 0, addItems);
  EXPECT_EQ(add.design.caption, "添加");
  EXPECT_EQ(addItems, (std::vector<std::string>{"添加本地音频", "添加网络URL"}));
}

TEST_F(CatalogueTest, AddUrlDialog) {
  // The log already holds the main window's units, so its length is noted first and only what is
  // added afterwards counts as the dialog's.
  const std::size_t before = tk.created.size();
  auto d = createAddUrlDialog(tk);
  ASSERT_TRUE(d);
  const auto& w = fake::as<fake::Window>(d->window);
  EXPECT_EQ(w.windowDesign.title, "添加 URL");
  EXPECT_EQ(w.title(), "添加 URL");
  EXPECT_EQ(w.windowDesign.rect, (Rect{50, 50, 365, 79}));
  EXPECT_FALSE(w.windowDesign.resizable);
  EXPECT_FALSE(w.windowDesign.borderless);
  EXPECT_TRUE(w.visible());

  // The rows keep bare character pointers, so this text has to outlive them; it belongs to the
  // dialog's window, which d keeps until the test ends.
  const char* win = w.design.name.c_str();
  const std::vector<Row> rows{
      {d->标签1.get(),
       "标签1",
       "label",
       win,
       {6, 10, 76, 16},
       kShown,
       kOn,
       "输入网络URL:",
       "",
       Picture::None,
       Font::Default},
      {d->编辑框1.get(),
       "编辑框1",
       "edit box",
       win,
       {84, 8, 268, 20},
       kShown,
       kOn,
       "",
       "",
       Picture::None,
       Font::Default},
      {d->按钮1.get(),
       "按钮1",
       "button",
       win,
       {208, 32, 54, 20},
       kShown,
       kOn,
       "确定",
       "",
       Picture::None,
       Font::Default},
      {d->按钮2.get(),
       "按钮2",
       "button",
       win,
       {296, 32, 54, 20},
       kShown,
       kOn,
       "取消",
       "",
       Picture::None,
       Font::Default},
  };
  // The slice from the noted length to the end. It lets the count below be exact: four rows plus
  // the dialog window make five entries.
  const std::vector<fake::Created> dialogUnits(tk.created.begin() + static_cast<long>(before),
                                               tk.created.end());
  checkRows(rows, dialogUnits);
  EXPECT_EQ(dialogUnits.size(), rows.size() + 1);
  EXPECT_EQ(d->编辑框1->text(), "");
  // The dialog's 按钮2 is its own, not the music panel's.
  EXPECT_NE(static_cast<const platform::Unit*>(d->按钮2.get()),
            static_cast<const platform::Unit*>(v.main.按钮2.get()));
}

}  // namespace
}  // namespace zelmora::testing

namespace zelmora::testing {
namespace {

// The binding table finds menu items by caption; a caption the design lacks must stop the
// program at binding time with the caption named, not leave its command silently unbound.
TEST(BindingTable, AMenuItemTheDesignLacksIsNamedNotSkipped) {
  fake::Menu menu(platform::MenuDesign{
      "菜单",
      false,
      {platform::MenuDesign{"打开", false, {}}, platform::MenuDesign{"退出", false, {}}}});
  // Shows that the lookup works for a caption that is present, so the error below can be put down
  // to the missing one.
  EXPECT_EQ(menuItem(menu, "退出").caption(), "退出");
  try {
    // Has to throw. If it returns, the next line records the failure; an exception that is not a
    // std::logic_error passes the handler and fails the test as well.
    menuItem(menu, "音乐");
    ADD_FAILURE() << "no error for a missing item";
  } catch (const std::logic_error& e) {
    // The caption is searched with its quotation marks, so the message has to quote it and not
    // merely contain the word.
    EXPECT_NE(std::string(e.what()).find("\"音乐\""), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zelmora::testing
