/*
 * Hides the toolbar and the menu button some ticks after the pointer leaves their zones, with one
 * countdown for both, and handles the menu marks that turn this on. A tick counts down, then
 * refills or, below 2, hides and writes 0. The sleeping wrapper compares the state around a tick
 * and can stop the timer once nothing changes.
 */
#include "browse/toolbar.h"

#include "browse/countdown.h"
#include "browse/favorites.h"
#include "browse/layouts.h"

namespace zelmora::browse {
namespace {

using platform::Move;

bool itemChecked(View& v, std::string_view caption) {
  const platform::MenuItem* item = v.菜单.item(caption);
  return item && item->checked();
}

void setItemChecked(View& v, std::string_view caption, bool checked) {
  if (platform::MenuItem* item = v.菜单.item(caption)) item->setChecked(checked);
}

}  // namespace

void onTimer1Tick(View& v) {
  std::string& countdown = v.hideCountdown;
  platform::Screen& screen = v.screen;

  if (itemChecked(v, "菜单可透明")) {
    // With both marks checked a tick takes two off, so 300 runs out on the 150th tick without a
    // refill; with one mark it is the 299th.
    decrementCountdown(countdown);
    const platform::Point p = screen.pointer();
    if (p.y < kTopBand && p.x < kTopBand) {
      v.图形按钮1.setVisible(true);
      writeCountdown(countdown, kCountdownFull);
    } else if (countdownBelowTwo(countdown)) {
      v.图形按钮1.setVisible(false);
      writeCountdown(countdown, 0);
    }
  }

  if (itemChecked(v, "工具栏")) {
    decrementCountdown(countdown);
    // The box the user is typing an address into stays in view, wherever the pointer went.
    if (screen.pointer().y < kTopBand || v.搜索框.hasFocus()) {
      applyShownLayout(v);
      writeCountdown(countdown, kCountdownFull);
    } else if (countdownBelowTwo(countdown)) {
      applyHiddenLayout(v);
      // The next idle tick goes from 0 to -1 and back to 0, so tickState compares equal and the
      // timer can sleep.
      writeCountdown(countdown, 0);
    }
  }
}

// The top of 超级1 stands for the whole row, since the layouts give all its controls the same one.
TickState tickState(const View& v) {
  return TickState{v.hideCountdown,        v.图片框1.visible(),   v.图形按钮1.visible(),
                   v.超文本浏览框1.rect(), v.收藏夹浏览框.rect(), v.超级1.rect().top};
}

void onTimer1TickOrSleep(View& v, platform::Timer& timer) {
  const TickState before = tickState(v);
  onTimer1Tick(v);
  if (!v.screen.pointerTracked() || tickState(v) != before) return;
  const int period = timer.interval();
  timer.setInterval(0);
  // Holds v and timer by reference, so both must outlive the pending callback.
  v.screen.callAfterNextEvent([&v, &timer, period] {
    timer.setInterval(period);
    onTimer1TickOrSleep(v, timer);
  });
}

void onToolbarItem(View& v) {
  if (itemChecked(v, "工具栏")) {
    const platform::Rect window = v.window.rect();
    setItemChecked(v, "工具栏", false);
    v.图片框1.setVisible(false);
    v.超文本浏览框1.move(Move{0, 0, window.width, window.height});
    v.收藏夹浏览框.move(Move{0, 25, 224, window.height - 25});
    if (v.收藏夹浏览框.visible()) {
      closeFavoritesPanel(v);
      v.收藏夹浏览框.move(Move{0, 36, 224, window.height - 36});
    }
  } else {
    applyShownLayout(v);
    setItemChecked(v, "工具栏", true);
    v.图片框1.setVisible(true);
  }
}

void onMenuButtonItem(View& v) {
  const bool wasChecked = itemChecked(v, "菜单可透明");
  setItemChecked(v, "菜单可透明", !wasChecked);
  v.图形按钮1.setVisible(wasChecked);
}

void onMainWindowSizeChanged(View& v) {
  const platform::Rect window = v.window.rect();
  // The 20 pixels come back when the hidden layout is next applied; the shown layout keeps the
  // width it finds.
  v.超文本浏览框1.move(Move{0, 0, window.width - 20, window.height});
}

}  // namespace zelmora::browse
