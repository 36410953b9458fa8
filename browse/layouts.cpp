#include "browse/layouts.h"

namespace zelmora::browse {
namespace {

using platform::Move;

// The panel's row in the order the layouts move it.
void moveRowTop(View& v, int top) {
  const Move move{std::nullopt, top, std::nullopt, std::nullopt};
  v.超级1.move(move);
  v.超级2.move(move);
  v.超级3.move(move);
  v.超级4.move(move);
  v.超级5.move(move);
  v.驱动器框2.move(move);
}

}  // namespace

void applyShownLayout(View& v) {
  const int h = v.window.rect().height;
  v.图片框1.setVisible(true);
  v.超文本浏览框1.move(Move{std::nullopt, 26, std::nullopt, h - 26});
  // 12 pixels shorter than the main view's new height.
  v.收藏夹浏览框.move(Move{0, 36, 224, (h - 26) - 12});
  moveRowTop(v, 24);
}

void applyHiddenLayout(View& v) {
  const platform::Rect window = v.window.rect();
  v.图片框1.setVisible(false);
  v.超文本浏览框1.move(Move{0, 0, window.width, window.height});
  v.收藏夹浏览框.move(Move{0, 18, 224, window.height - 18});
  moveRowTop(v, 2);
}

}  // namespace zelmora::browse
