/*
 * Turns the typed text into a navigation or a search, and writes the main view's address back
 * after a navigation. Enter takes the same path as the button, through onGo. The label over the
 * box is armed by pointer moves and spent by one press.
 */
#include "browse/address-box.h"

#include <string>

#include "browse/commands.h"
#include "browse/countdown.h"
#include "browse/toolbar.h"
#include "platform/address.h"

namespace zelmora::browse {

void onGo(View& v, const SearchRoutine& search) {
  const std::string text = v.搜索框.text();
  platform::Files& files = v.files;
  switch (platform::classifyTyped(
      text, [&files](const std::string& path) { return files.exists(path); })) {
    case platform::TypedKind::Address: navigateMainView(v.超文本浏览框1, text); break;
    case platform::TypedKind::Host: v.超文本浏览框1.navigate(platform::hostAddress(text)); break;
    case platform::TypedKind::Words:
      // Calling an empty std::function throws, so without a routine the words go to the view as
      // typed.
      if (search) {
        search();
      } else {
        v.超文本浏览框1.navigate(text);
      }
      break;
  }
}

bool onAddressKeyDown(View& v, const SearchRoutine& search, unsigned keyCode,
                      unsigned /*modifiers*/) {
  if (keyCode != platform::kKeyEnter) {
    const platform::MenuItem* toolbar = v.菜单.item("工具栏");
    if (toolbar && toolbar->checked() && v.图片框1.visible())
      writeCountdown(v.hideCountdown, kCountdownFull);
    return false;
  }
  onGo(v, search);
  // The page has the keys again, and the toolbar, no longer held by the box's focus, hides.
  v.超文本浏览框1.focus();
  return true;
}

void onMainViewAfterNavigation(View& v) { v.搜索框.setText(v.超文本浏览框1.currentAddress()); }

void onToolbarMouseMoved(View& v) {
  if (v.screen.pointer().y < kArmingRows) v.透明标签1.setVisible(true);
}

void onAddressLabelPressed(View& v) {
  v.搜索框.focus();
  v.搜索框.selectAll();
  // With the label gone, the next click lands in the box itself and can place the caret.
  v.透明标签1.setVisible(false);
}

}  // namespace zelmora::browse
