#include "app/viewer.h"

#include "app/bindings.h"
#include "app/catalogue.h"
#include "search/boxes.h"

namespace zelmora {

int runViewer(platform::Toolkit& toolkit) {
  // The viewer owns the program-wide values; they go with it when this returns, whether the
  // loop ended through "退出" or otherwise.
  Viewer viewer(toolkit);
  viewer.main = createMainWindow(toolkit);
  // The search boxes hold their lists from the start, like the rest of the catalogue.
  search::setUpSearch(viewer);
  bind(viewer);
  // Showing the window raises created, which runs the start-up sequence before the loop can
  // deliver any user event.
  viewer.main.window->setVisible(true);
  return toolkit.run();
}

}  // namespace zelmora
