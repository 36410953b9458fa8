// zelmora-gst-registry: brings GStreamer's plug-in registry up to date, then exits. The program
// starts it at its own start when there is no registry yet (see flash.cpp).
#include <gst/gst.h>

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  gst_deinit();
  return 0;
}
