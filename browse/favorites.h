#pragma once
// The favorites panel: 收藏夹浏览框 and its row (超级1..5, 驱动器框2) at the window's left edge.
// Its state is the visibility of those seven controls: closed (none), open (view, 超级1,
// 超级2, 超级3, 超级4, 驱动器框2), open with tab (as open, and 超级5), folded (超级5 only).

#include "browse/view.h"

namespace zelmora::browse {

// Hides 收藏夹浏览框, 超级1, 超级2, 超级4, 超级3, 超级5, 驱动器框2 in that order; the view keeps
// its page.
void closeFavoritesPanel(View& view);

// 超级按钮6 "收藏夹" and menu item "打开收藏夹". A visible view closes the panel; otherwise
// show the view, navigate it to the Favorites folder (read afresh), show 超级1, 超级2, 超级4,
// 超级3, 驱动器框2 (超级5 left as it is), then the shown layout if "工具栏" is checked, else
// the hidden one.
void onFavoritesToggle(View& view);

// 超级4: hide the view, 超级3, 超级4; show 超级5; hide 驱动器框2, 超级2, 超级1.
void onFavoritesFold(View& view);

// 超级5: show the view; hide 超级5; show 超级4, 超级3, 驱动器框2, 超级2, 超级1. No navigation,
// no layout: the panel comes back with its page, where the last layout put it.
void onFavoritesUnfold(View& view);

// 超级2 and 超级1: back and forward in the panel's view.
void onFavoritesBack(View& view);
void onFavoritesForward(View& view);

// 超级3: the panel's view back to the Favorites folder (not to the parent of what it shows).
void onFavoritesHome(View& view);

// 驱动器框2 drive changed: the panel's view to the chosen letter followed by ":\".
void onFavoritesDriveChanged(View& view);

}  // namespace zelmora::browse
