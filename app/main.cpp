// Program entry: the real toolkit and the viewer.

#include "app/viewer.h"
#include "platform/gtk/toolkit.h"

int main(int argc, char** argv) {
  // The program takes no arguments; whatever the command line holds is ignored.
  auto toolkit = zelmora::gtk::createToolkit(argc > 0 ? argv[0] : nullptr);
  return zelmora::runViewer(*toolkit);
}
