// Program entry: the real toolkit and the viewer.

#include "app/viewer.h"
#include "platform/gtk/toolkit.h"

int main(int argc, char** argv) {
  auto toolkit = zelmora::gtk::createToolkit(argc, argv);
  return zelmora::runViewer(*toolkit);
}
