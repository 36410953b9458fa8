/*
 * Opens, closes, folds and steers the favorites panel by switching the visibility of its controls,
 * with no separate state variable to keep in step. Opening also navigates and applies a layout, so
 * it starts afresh. Folding and unfolding touch visibility alone.
 */
#include "browse/favorites.h"

#include "browse/layouts.h"

namespace zelmora::browse {
namespace {

void showFavoritesFolder(View& v) { v.收藏夹浏览框.navigate(v.files.favoritesFolder()); }

}  // namespace

void closeFavoritesPanel(View& v) {
  v.收藏夹浏览框.setVisible(false);
  v.超级1.setVisible(false);
  v.超级2.setVisible(false);
  v.超级4.setVisible(false);
  v.超级3.setVisible(false);
  v.超级5.setVisible(false);
  v.驱动器框2.setVisible(false);
}

void onFavoritesToggle(View& v) {
  // A folded panel counts as closed here, because its view is hidden: the toggle then opens it,
  // and 超级5 stays visible.
  if (v.收藏夹浏览框.visible()) {
    closeFavoritesPanel(v);
    return;
  }
  v.收藏夹浏览框.setVisible(true);
  showFavoritesFolder(v);
  v.超级1.setVisible(true);
  v.超级2.setVisible(true);
  v.超级4.setVisible(true);
  v.超级3.setVisible(true);
  v.驱动器框2.setVisible(true);
  // The layout puts the row at top 24 under the toolbar or at top 2 without it. A missing menu
  // item counts as unchecked.
  const platform::MenuItem* toolbar = v.菜单.item("工具栏");
  if (toolbar && toolbar->checked()) {
    applyShownLayout(v);
  } else {
    applyHiddenLayout(v);
  }
}

void onFavoritesFold(View& v) {
  v.收藏夹浏览框.setVisible(false);
  v.超级3.setVisible(false);
  v.超级4.setVisible(false);
  v.超级5.setVisible(true);
  v.驱动器框2.setVisible(false);
  v.超级2.setVisible(false);
  v.超级1.setVisible(false);
}

void onFavoritesUnfold(View& v) {
  v.收藏夹浏览框.setVisible(true);
  v.超级5.setVisible(false);
  v.超级4.setVisible(true);
  v.超级3.setVisible(true);
  v.驱动器框2.setVisible(true);
  v.超级2.setVisible(true);
  v.超级1.setVisible(true);
}

void onFavoritesBack(View& v) { v.收藏夹浏览框.command(platform::BrowserCommand::Back); }

void onFavoritesForward(View& v) { v.收藏夹浏览框.command(platform::BrowserCommand::Forward); }

void onFavoritesHome(View& v) { showFavoritesFolder(v); }

void onFavoritesDriveChanged(View& v) { v.收藏夹浏览框.navigate(v.驱动器框2.drive() + ":\\"); }

}  // namespace zelmora::browse
