// Writes the desktop icons: zelmora-make-icons <png path> <svg path>. The build runs it, so the
// icons always match the mark the program draws for its menu button and tray.

#include <cairomm/surface.h>

#include <cstdio>

#include "platform/gtk/pictures.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ICON.png ICON.svg\n", argv[0]);
    return 2;
  }
  constexpr int kPngSize = 48;
  constexpr int kSvgSize = 128;
  try {
    auto png = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kPngSize, kPngSize);
    zelmora::gtk::drawPicture(Cairo::Context::create(png), zelmora::platform::Picture::ProductMark,
                              kPngSize);
    png->write_to_png(argv[1]);

    auto svg = Cairo::SvgSurface::create(argv[2], kSvgSize, kSvgSize);
    zelmora::gtk::drawPicture(Cairo::Context::create(svg), zelmora::platform::Picture::ProductMark,
                              kSvgSize);
    svg->finish();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
