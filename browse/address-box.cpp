#include "browse/address-box.h"

namespace zelmora::browse {

void onGo(Viewer& v) { v.main.超文本浏览框1->navigate(v.main.搜索框->text()); }

bool onAddressKeyDown(Viewer& v, unsigned keyCode, unsigned /*modifiers*/) {
  if (keyCode != platform::kKeyEnter) return false;
  onGo(v);
  return true;
}

void onMainViewAfterNavigation(Viewer& v) {
  v.main.搜索框->setText(v.main.超文本浏览框1->currentAddress());
}

void onToolbarMouseMoved(Viewer& v) {
  if (v.toolkit.screen().pointer().y < kArmingRows) v.main.透明标签1->setVisible(true);
}

void onAddressLabelPressed(Viewer& v) {
  v.main.搜索框->focus();
  v.main.搜索框->selectAll();
  v.main.透明标签1->setVisible(false);
}

}  // namespace zelmora::browse
