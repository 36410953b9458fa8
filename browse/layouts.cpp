#include "browse/layouts.h"

namespace zelmora::browse {
namespace {

using platform::Move;

// The panel's row in the order the layouts move it.
void moveRowTop(MainWindow& m, int top) {
  const Move move{std::nullopt, top, std::nullopt, std::nullopt};
  m.超级1->move(move);
  m.超级2->move(move);
  m.超级3->move(move);
  m.超级4->move(move);
  m.超级5->move(move);
  m.驱动器框2->move(move);
}

}  // namespace

void applyShownLayout(Viewer& v) {
  MainWindow& m = v.main;
  const int h = m.window->rect().height;
  m.图片框1->setVisible(true);
  m.超文本浏览框1->move(Move{std::nullopt, 26, std::nullopt, h - 26});
  // 12 pixels shorter than the main view's new height.
  m.收藏夹浏览框->move(Move{0, 36, 224, (h - 26) - 12});
  moveRowTop(m, 24);
}

void applyHiddenLayout(Viewer& v) {
  MainWindow& m = v.main;
  const platform::Rect window = m.window->rect();
  m.图片框1->setVisible(false);
  m.超文本浏览框1->move(Move{0, 0, window.width, window.height});
  m.收藏夹浏览框->move(Move{0, 18, 224, window.height - 18});
  moveRowTop(m, 2);
}

}  // namespace zelmora::browse
