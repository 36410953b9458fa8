#include "app/bindings.h"

#include <stdexcept>
#include <string>

// Handlers of each subsystem.
#include "app/startup.h"
#include "app/system-commands.h"
#include "browse/address-box.h"
#include "browse/commands.h"
#include "browse/favorites.h"
#include "browse/keys.h"
#include "browse/toolbar.h"
#include "player/playback.h"  // music
#include "player/playlist.h"  // music
#include "search/boxes.h"
#include "search/dispatch.h"

namespace zelmora {
namespace {

// The dialog "添加 URL" is made anew each time it opens; the holder hands each new one here.
void bindAddUrlDialog(player::View& pv, AddUrlDialog& d) {
  d.按钮1->clicked.bind([&pv] { player::addTypedUrl(pv); });
  d.按钮2->clicked.bind([&pv] { player::closeAddUrlDialog(pv); });
  // Enter in the box is "确定", Escape "取消", as in any dialog.
  d.编辑框1->keyDown.bind([&pv](unsigned key, unsigned) {
    if (key == platform::kKeyEnter) {
      player::addTypedUrl(pv);
      return true;
    }
    if (key == platform::kKeyEscape) {
      player::closeAddUrlDialog(pv);
      return true;
    }
    return false;
  });
  // Closed from its title bar it is hidden, not destroyed inside its own close request; the
  // next open, "确定" or "取消" gets rid of it.
  d.window->closeRequest.bind([&d] {
    d.window->setVisible(false);
    return true;
  });
}

}  // namespace

platform::MenuItem& menuItem(platform::Menu& menu, std::string_view caption) {
  platform::MenuItem* item = menu.item(caption);
  if (!item) throw std::logic_error("the menu has no item \"" + std::string(caption) + "\"");
  return *item;
}

void bind(Viewer& v) {
  const MainWindow& m = v.main;

  // Application shell: start-up, close request, tray, menu button, window and system commands.
  m.window->created.bind([&v] { onMainWindowCreated(v); });
  m.window->closeRequest.bind([&v] { return onMainWindowCloseRequest(v); });
  v.toolkit.tray().event.bind([&v](platform::TrayAction action) { onTrayEvent(v, action); });
  v.toolkit.tray().hostChanged.bind([&v] { onTrayHostChanged(v); });
  m.图形按钮1->clicked.bind([&v] { on图形按钮1Clicked(v); });
  m.图形按钮1->rightButtonDown.bind(
      [&v](int x, int y, unsigned modifiers) { on图形按钮1RightButtonDown(v, x, y, modifiers); });
  for (const ToolItem& tool : toolItems()) {
    menuItem(*m.菜单, tool.caption).clicked.bind([&v, &tool] { startTool(v, tool); });
  }
  menuItem(*m.菜单, "注销计算机").clicked.bind([&v] { on注销计算机Clicked(v); });
  menuItem(*m.菜单, "重启计算机").clicked.bind([&v] { on重启计算机Clicked(v); });
  menuItem(*m.菜单, "关闭计算机").clicked.bind([&v] { on关闭计算机Clicked(v); });
  menuItem(*m.菜单, "隐藏窗体").clicked.bind([&v] { on隐藏窗体Clicked(v); });
  menuItem(*m.菜单, "最小化窗口").clicked.bind([&v] { on最小化窗口Clicked(v); });
  menuItem(*m.菜单, "关于·说明").clicked.bind([&v] { on关于说明Clicked(v); });
  menuItem(*m.菜单, "窗口总在前").clicked.bind([&v] { on窗口总在前Clicked(v); });
  menuItem(*m.菜单, "退出").clicked.bind([&v] { on退出Clicked(v); });

  // Browsing: toolbar, browser commands and address box, favorites panel.
  {
    using namespace browse;
    View& bv = v.browseView;
    search::View& sv = v.searchView;
    // Each handler takes the browsing view; the closure stays small enough to be copied without
    // allocating when the event is raised (时钟1 raises its tick all the time).
    auto call = [&bv](void (*handler)(View&)) { return [&bv, handler] { handler(bv); }; };
    auto onMenu = [&](const char* caption, void (*handler)(View&)) {
      menuItem(*m.菜单, caption).clicked.bind(call(handler));
    };

    // A tick that cannot change anything is not taken: 时钟1 sleeps until the next event.
    m.时钟1->tick.bind([&bv, &timer = *m.时钟1] { onTimer1TickOrSleep(bv, timer); });
    m.window->sizeChanged.bind(call(onMainWindowSizeChanged));
    onMenu("工具栏", onToolbarItem);
    onMenu("菜单可透明", onMenuButtonItem);

    m.超文本浏览框1->afterNavigation.bind(call(onMainViewAfterNavigation));
    m.超文本浏览框1->historyChanged.bind(call(onMainViewHistoryChanged));
    onMainViewHistoryChanged(bv);  // no history yet: nowhere to go back or forward
    m.图片框1->mouseMoved.bind([&bv](int, int, unsigned) { onToolbarMouseMoved(bv); });
    m.透明标签1->leftButtonDown.bind(call(onAddressLabelPressed));
    // Plain words typed into the address box are searched as the search button would.
    const SearchRoutine searchWords = [&sv] { search::onSearchButtonClicked(sv); };
    m.搜索框->keyDown.bind([&bv, searchWords](unsigned key, unsigned modifiers) {
      return onAddressKeyDown(bv, searchWords, key, modifiers);
    });
    m.超级按钮8->clicked.bind([&bv, searchWords] { onGo(bv, searchWords); });
    m.window->keyDown.bind([&bv](unsigned key, unsigned modifiers) {
      return onMainWindowKeyDown(bv, key, modifiers);
    });
    m.超级按钮1->clicked.bind(call(onBack));
    m.超级按钮2->clicked.bind(call(onForward));
    m.超级按钮3->clicked.bind(call(onStop));
    m.超级按钮4->clicked.bind(call(onRefresh));
    m.超级按钮5->clicked.bind(call(onHome));
    m.驱动器框1->driveChanged.bind(call(onToolbarDriveChanged));
    onMenu("打开", onOpenFile);
    onMenu("网页另存", onSavePage);
    onMenu("文件另存", onCopyFile);

    m.超级按钮6->clicked.bind(call(onFavoritesToggle));
    onMenu("打开收藏夹", onFavoritesToggle);
    m.超级4->clicked.bind(call(onFavoritesFold));
    m.超级5->clicked.bind(call(onFavoritesUnfold));
    m.超级2->clicked.bind(call(onFavoritesBack));
    m.超级1->clicked.bind(call(onFavoritesForward));
    m.超级3->clicked.bind(call(onFavoritesHome));
    m.驱动器框2->driveChanged.bind(call(onFavoritesDriveChanged));
  }

  // Search: category box and search button.
  {
    search::View& sv = v.searchView;
    m.搜索分类组合框->selectionChanged.bind([&sv] { search::onCategoryChanged(sv); });
    m.搜索按钮->clicked.bind([&sv] { search::onSearchButtonClicked(sv); });
  }

  // Music: playlist, its file, playback and the panel.
  {
    using namespace player;
    View& pv = v.playerView;
    auto call = [&pv](void (*handler)(View&)) { return [&pv, handler] { handler(pv); }; };
    auto onItem = [&](platform::Menu& menu, const char* caption, void (*handler)(View&)) {
      menuItem(menu, caption).clicked.bind(call(handler));
    };

    m.按钮2->clicked.bind(call(addLocalAudio));
    onItem(*m.添加, "添加本地音频", addLocalAudio);
    v.addUrl.setBinder([&pv](AddUrlDialog& d) { bindAddUrlDialog(pv, d); });
    onItem(*m.添加, "添加网络URL", openAddUrlDialog);
    m.超级列表框1->rightButtonDown.bind([&pv](int, int, unsigned) { popUpAddMenu(pv); });
    m.删除表项按钮->clicked.bind(call(deleteSelectedRow));
    m.全部删除按钮->clicked.bind(call(deleteAllRows));
    m.超级按钮7->clicked.bind(call(saveTrackList));
    m.删除表项按钮1->clicked.bind(call(openTrackList));

    m.超级列表框1->rowActivated.bind(call(playSelectedRow));
    m.单选框1->clicked.bind(call(resumePlayback));
    // The watch timer ticks only while a tick can step on: it sleeps until the player's
    // status changes (or, stopped with nothing to step to, until the next event).
    m.时钟2->tick.bind([&pv, &timer = *m.时钟2, &screen = v.toolkit.screen()] {
      onTimer2TickOrSleep(pv, timer, screen);
    });
    m.播放器1->statusChanged.bind([&pv, &timer = *m.时钟2] { wakeTimer2(pv, timer); });
    m.全部删除按钮1->clicked.bind(call(hideMusicPanel));
    m.音乐->clicked.bind(call(toggleMusicPanel));
    onItem(*m.菜单, "音乐", toggleMusicPanel);
  }
}

}  // namespace zelmora
