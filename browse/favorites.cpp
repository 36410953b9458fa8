#include "browse/favorites.h"

#include "browse/layouts.h"

namespace zelmora::browse {
namespace {

void showFavoritesFolder(Viewer& v) {
  v.main.收藏夹浏览框->navigate(v.toolkit.files().favoritesFolder());
}

}  // namespace

void closeFavoritesPanel(Viewer& v) {
  MainWindow& m = v.main;
  m.收藏夹浏览框->setVisible(false);
  m.超级1->setVisible(false);
  m.超级2->setVisible(false);
  m.超级4->setVisible(false);
  m.超级3->setVisible(false);
  m.超级5->setVisible(false);
  m.驱动器框2->setVisible(false);
}

void onFavoritesToggle(Viewer& v) {
  MainWindow& m = v.main;
  if (m.收藏夹浏览框->visible()) {
    closeFavoritesPanel(v);
    return;
  }
  m.收藏夹浏览框->setVisible(true);
  showFavoritesFolder(v);
  m.超级1->setVisible(true);
  m.超级2->setVisible(true);
  m.超级4->setVisible(true);
  m.超级3->setVisible(true);
  m.驱动器框2->setVisible(true);
  const platform::MenuItem* toolbar = m.菜单->item("工具栏");
  if (toolbar && toolbar->checked()) {
    applyShownLayout(v);
  } else {
    applyHiddenLayout(v);
  }
}

void onFavoritesFold(Viewer& v) {
  MainWindow& m = v.main;
  m.收藏夹浏览框->setVisible(false);
  m.超级3->setVisible(false);
  m.超级4->setVisible(false);
  m.超级5->setVisible(true);
  m.驱动器框2->setVisible(false);
  m.超级2->setVisible(false);
  m.超级1->setVisible(false);
}

void onFavoritesUnfold(Viewer& v) {
  MainWindow& m = v.main;
  m.收藏夹浏览框->setVisible(true);
  m.超级5->setVisible(false);
  m.超级4->setVisible(true);
  m.超级3->setVisible(true);
  m.驱动器框2->setVisible(true);
  m.超级2->setVisible(true);
  m.超级1->setVisible(true);
}

void onFavoritesBack(Viewer& v) { v.main.收藏夹浏览框->command(platform::BrowserCommand::Back); }

void onFavoritesForward(Viewer& v) {
  v.main.收藏夹浏览框->command(platform::BrowserCommand::Forward);
}

void onFavoritesHome(Viewer& v) { showFavoritesFolder(v); }

void onFavoritesDriveChanged(Viewer& v) {
  v.main.收藏夹浏览框->navigate(v.main.驱动器框2->drive() + ":\\");
}

}  // namespace zelmora::browse
