#include "browse/toolbar.h"

#include "browse/countdown.h"
#include "browse/favorites.h"
#include "browse/layouts.h"

namespace zelmora::browse {
namespace {

using platform::Move;

bool itemChecked(Viewer& v, std::string_view caption) {
  const platform::MenuItem* item = v.main.菜单->item(caption);
  return item && item->checked();
}

void setItemChecked(Viewer& v, std::string_view caption, bool checked) {
  if (platform::MenuItem* item = v.main.菜单->item(caption)) item->setChecked(checked);
}

}  // namespace

void onTimer1Tick(Viewer& v) {
  std::string& countdown = v.values.hideCountdown;
  platform::Screen& screen = v.toolkit.screen();

  if (itemChecked(v, "菜单可透明")) {
    decrementCountdown(countdown);
    const platform::Point p = screen.pointer();
    if (p.y < kTopBand && p.x < kTopBand) {
      v.main.图形按钮1->setVisible(true);
      writeCountdown(countdown, kCountdownFull);
    } else if (countdownBelowTwo(countdown)) {
      v.main.图形按钮1->setVisible(false);
      writeCountdown(countdown, 0);
    }
  }

  if (itemChecked(v, "工具栏")) {
    decrementCountdown(countdown);
    if (screen.pointer().y < kTopBand) {
      applyShownLayout(v);
      writeCountdown(countdown, kCountdownFull);
    } else if (countdownBelowTwo(countdown)) {
      applyHiddenLayout(v);
      writeCountdown(countdown, 0);
    }
  }
}

void onToolbarItem(Viewer& v) {
  MainWindow& m = v.main;
  if (itemChecked(v, "工具栏")) {
    const platform::Rect window = m.window->rect();
    setItemChecked(v, "工具栏", false);
    m.图片框1->setVisible(false);
    m.超文本浏览框1->move(Move{0, 0, window.width, window.height});
    m.收藏夹浏览框->move(Move{0, 25, 224, window.height - 25});
    if (m.收藏夹浏览框->visible()) {
      closeFavoritesPanel(v);
      m.收藏夹浏览框->move(Move{0, 36, 224, window.height - 36});
    }
  } else {
    applyShownLayout(v);
    setItemChecked(v, "工具栏", true);
    m.图片框1->setVisible(true);
  }
}

void onMenuButtonItem(Viewer& v) {
  const bool wasChecked = itemChecked(v, "菜单可透明");
  setItemChecked(v, "菜单可透明", !wasChecked);
  v.main.图形按钮1->setVisible(wasChecked);
}

void onMainWindowSizeChanged(Viewer& v) {
  const platform::Rect window = v.main.window->rect();
  v.main.超文本浏览框1->move(Move{0, 0, window.width - 20, window.height});
}

}  // namespace zelmora::browse
