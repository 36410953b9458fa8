#include "browse/address-box.h"

#include <string>

#include "platform/address.h"

namespace zelmora::browse {

void onGo(Viewer& v, SearchRoutine search) {
  const std::string text = v.main.搜索框->text();
  platform::Files& files = v.toolkit.files();
  switch (platform::classifyTyped(text, [&files](const std::string& path) { return files.exists(path); })) {
    case platform::TypedKind::Address:
      v.main.超文本浏览框1->navigate(text);
      break;
    case platform::TypedKind::Host:
      v.main.超文本浏览框1->navigate(platform::hostAddress(text));
      break;
    case platform::TypedKind::Words:
      if (search) {
        search(v);
      } else {
        v.main.超文本浏览框1->navigate(text);
      }
      break;
  }
}

bool onAddressKeyDown(Viewer& v, SearchRoutine search, unsigned keyCode, unsigned /*modifiers*/) {
  if (keyCode != platform::kKeyEnter) return false;
  onGo(v, search);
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
