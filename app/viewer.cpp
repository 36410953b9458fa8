#include "app/viewer.h"

#include "app/bindings.h"
#include "app/startup.h"
#include "app/viewer-state.h"
#include "search/boxes.h"

namespace zelmora {
namespace {

browse::View browseViewOf(Viewer& v) {
  platform::Toolkit& tk = v.toolkit;
  const MainWindow& m = v.main;
  return browse::View{
      .screen = tk.screen(),
      .files = tk.files(),
      .messageBox = tk.messageBox(),
      .window = *m.window,
      .超文本浏览框1 = *m.超文本浏览框1,
      .图形按钮1 = *m.图形按钮1,
      .菜单 = *m.菜单,
      .通用对话框1 = *m.通用对话框1,
      .图片框1 = *m.图片框1,
      .超级按钮1 = *m.超级按钮1,
      .超级按钮2 = *m.超级按钮2,
      .搜索框 = *m.搜索框,
      .透明标签1 = *m.透明标签1,
      .驱动器框1 = *m.驱动器框1,
      .收藏夹浏览框 = *m.收藏夹浏览框,
      .超级1 = *m.超级1,
      .超级2 = *m.超级2,
      .超级3 = *m.超级3,
      .超级4 = *m.超级4,
      .超级5 = *m.超级5,
      .驱动器框2 = *m.驱动器框2,
      .openedFile = v.values.openedFile,
      .copyTarget = v.values.copyTarget,
      .hideCountdown = v.values.hideCountdown,
      .homePage = v.values.homePage,
  };
}

search::View searchViewOf(Viewer& v) {
  platform::Toolkit& tk = v.toolkit;
  const MainWindow& m = v.main;
  return search::View{
      .files = tk.files(),
      .codec = tk.codec(),
      .超文本浏览框1 = *m.超文本浏览框1,
      .搜索框 = *m.搜索框,
      .搜索分类组合框 = *m.搜索分类组合框,
      .搜索商组合框 = *m.搜索商组合框,
      .hosts = v.searchHosts,
      .searchUrl = v.values.searchUrl,
      .savedQuery = v.values.savedQuery,
  };
}

player::View playerViewOf(Viewer& v) {
  platform::Toolkit& tk = v.toolkit;
  const MainWindow& m = v.main;
  return player::View{
      .files = tk.files(),
      .codec = tk.codec(),
      .messageBox = tk.messageBox(),
      .window = *m.window,
      .通用对话框1 = *m.通用对话框1,
      .图片框2 = *m.图片框2,
      .播放器1 = *m.播放器1,
      .超级列表框1 = *m.超级列表框1,
      .超级按钮7 = *m.超级按钮7,
      .通用对话框2 = *m.通用对话框2,
      .添加 = *m.添加,
      .addUrl = v.addUrl,
      .playlistText = v.values.playlistText,
      .savedListFile = v.values.savedListFile,
      .watchSleep = {},
  };
}

}  // namespace

// The members are initialised in their order of declaration: the units before the views.
Viewer::Viewer(platform::Toolkit& tk)
    : toolkit(tk),
      main(createMainWindow(tk, [&tk](platform::WebView& view) { preloadStartPage(tk, view); })),
      addUrl(tk, *main.window),
      browseView(browseViewOf(*this)),
      searchView(searchViewOf(*this)),
      playerView(playerViewOf(*this)) {}

int runViewer(platform::Toolkit& toolkit) {
  // The viewer owns the program-wide values; they go with it when this returns, whether the
  // loop ended through "退出" or otherwise.
  Viewer viewer(toolkit);
  // The search boxes hold their lists from the start, like the rest of the catalogue.
  search::setUpSearch(viewer.searchView);
  bind(viewer);
  // Showing the window raises created, which runs the start-up sequence before the loop can
  // deliver any user event.
  viewer.main.window->setVisible(true);
  return toolkit.run();
}

}  // namespace zelmora
