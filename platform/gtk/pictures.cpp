/*
 * Paints the toolbar-sized pictures with Cairo in a unit square, where 0 to 1 spans the whole
 * width and height. drawPicture scales the context and picks the routine for a picture;
 * renderPicture runs the same path on an in-memory surface and turns the result into a pixbuf.
 * Each routine paints in layers, so later shapes cover earlier ones and the order of the blocks
 * matters.
 */
#include "platform/gtk/pictures.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

namespace zelmora::gtk {
namespace {

using Cr = Cairo::RefPtr<Cairo::Context>;

// Cairo joins each arc to the end of the one before with a straight line, which gives the sides.
// The new sub-path keeps the first arc from being joined to an earlier point. r should be at most
// half the shorter side, or the corners overlap.
void roundedRect(const Cr& cr, double x, double y, double w, double h, double r) {
  cr->begin_new_sub_path();
  cr->arc(x + w - r, y + r, r, -M_PI / 2, 0);
  cr->arc(x + w - r, y + h - r, r, 0, M_PI / 2);
  cr->arc(x + r, y + h - r, r, M_PI / 2, M_PI);
  cr->arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

// A blue rounded square with a white "Z" and an amber play triangle: reads as "the viewer"
// even at 16 pixels.
void drawProductMark(const Cr& cr) {
  roundedRect(cr, 0.04, 0.04, 0.92, 0.92, 0.2);
  auto fill = Cairo::LinearGradient::create(0, 0.04, 0, 0.96);
  fill->add_color_stop_rgb(0, 0.27, 0.58, 0.98);
  fill->add_color_stop_rgb(1, 0.09, 0.32, 0.75);
  cr->set_source(fill);
  // Keeps the path for the outline. Half of the 0.05 line falls outside it, so the edge reaches
  // 0.04 - 0.025 = 0.015, still inside the square.
  cr->fill_preserve();
  cr->set_source_rgb(0.06, 0.22, 0.52);
  cr->set_line_width(0.05);
  cr->stroke();

  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(0.13);
  cr->set_line_join(Cairo::LINE_JOIN_MITER);
  cr->set_line_cap(Cairo::LINE_CAP_SQUARE);
  cr->move_to(0.24, 0.25);
  cr->line_to(0.64, 0.25);
  cr->line_to(0.25, 0.66);
  cr->line_to(0.52, 0.66);
  cr->stroke();

  // Painted over the Z, whose lower bar ends at 0.52 + 0.065 of square cap = 0.585, just under the
  // triangle's left edge.
  cr->move_to(0.58, 0.52);
  cr->line_to(0.58, 0.86);
  cr->line_to(0.88, 0.69);
  cr->close_path();
  cr->set_source_rgb(1.0, 0.72, 0.1);
  cr->fill_preserve();
  cr->set_source_rgb(1, 1, 1);
  cr->set_line_width(0.05);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->stroke();
}

void drawFolderUp(const Cr& cr) {
  // Back of the folder with its tab.
  cr->move_to(0.06, 0.22);
  cr->line_to(0.38, 0.22);
  cr->line_to(0.46, 0.32);
  cr->line_to(0.94, 0.32);
  cr->line_to(0.94, 0.88);
  cr->line_to(0.06, 0.88);
  cr->close_path();
  cr->set_source_rgb(0.91, 0.70, 0.18);
  cr->fill_preserve();
  cr->set_source_rgb(0.62, 0.44, 0.05);
  cr->set_line_width(0.06);
  cr->stroke();
  // Front flap, lighter.
  cr->move_to(0.06, 0.42);
  cr->line_to(0.94, 0.42);
  cr->line_to(0.94, 0.88);
  cr->line_to(0.06, 0.88);
  cr->close_path();
  auto front = Cairo::LinearGradient::create(0, 0.42, 0, 0.88);
  front->add_color_stop_rgb(0, 1.0, 0.88, 0.45);
  front->add_color_stop_rgb(1, 0.96, 0.76, 0.24);
  cr->set_source(front);
  cr->fill_preserve();
  // The line width of 0.06 set for the back still applies here.
  cr->set_source_rgb(0.62, 0.44, 0.05);
  cr->stroke();
  // The upward arrow.
  cr->move_to(0.50, 0.46);
  cr->line_to(0.72, 0.66);
  cr->line_to(0.59, 0.66);
  cr->line_to(0.59, 0.82);
  cr->line_to(0.41, 0.82);
  cr->line_to(0.41, 0.66);
  cr->line_to(0.28, 0.66);
  cr->close_path();
  cr->set_source_rgb(0.13, 0.55, 0.13);
  cr->fill_preserve();
  cr->set_source_rgb(0.05, 0.33, 0.05);
  cr->set_line_width(0.04);
  cr->stroke();
}

void drawMagnifyingGlass(const Cr& cr) {
  // Handle first, so the rim covers its end.
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_source_rgb(0.36, 0.25, 0.13);
  cr->set_line_width(0.17);
  // Starts inside the lens, about 0.28 from its centre against a radius of 0.29.
  cr->move_to(0.60, 0.60);
  cr->line_to(0.88, 0.88);
  cr->stroke();
  cr->arc(0.40, 0.40, 0.29, 0, 2 * M_PI);
  auto lens = Cairo::RadialGradient::create(0.32, 0.32, 0.02, 0.40, 0.40, 0.29);
  lens->add_color_stop_rgb(0, 1, 1, 1);
  lens->add_color_stop_rgb(1, 0.68, 0.84, 0.97);
  cr->set_source(lens);
  cr->fill_preserve();
  cr->set_source_rgb(0.20, 0.27, 0.36);
  cr->set_line_width(0.10);
  cr->stroke();
}

}  // namespace

void drawPicture(const Cr& cr, platform::Picture picture, double size) {
  if (picture == platform::Picture::None || size <= 0) return;
  // Scale, colours, line widths and caps set below must not leak into the caller's context. Line
  // widths scale too: 0.05 at size 20 is one pixel.
  cr->save();
  cr->scale(size, size);
  switch (picture) {
    case platform::Picture::ProductMark: drawProductMark(cr); break;
    case platform::Picture::FolderUp: drawFolderUp(cr); break;
    case platform::Picture::MagnifyingGlass: drawMagnifyingGlass(cr); break;
    case platform::Picture::None: break;
  }
  cr->restore();
}

Glib::RefPtr<Gdk::Pixbuf> renderPicture(platform::Picture picture, int size) {
  // A surface without pixels cannot become a pixbuf, so zero or less gives one pixel.
  size = std::max(size, 1);
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, size, size);
  auto cr = Cairo::Context::create(surface);
  drawPicture(cr, picture, size);
  // Finishes pending drawing before the pixels are read.
  surface->flush();
  return Gdk::Pixbuf::create(Cairo::RefPtr<Cairo::Surface>(surface), 0, 0, size, size);
}

// None answers 0, a size at which drawPicture draws nothing.
int nominalSize(platform::Picture picture) {
  switch (picture) {
    case platform::Picture::ProductMark: return 20;
    case platform::Picture::FolderUp: return 18;
    case platform::Picture::MagnifyingGlass: return 16;
    case platform::Picture::None: break;
  }
  return 0;
}

}  // namespace zelmora::gtk
