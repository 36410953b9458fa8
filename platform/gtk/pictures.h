#pragma once
// The program's own pictures, drawn as vectors so that every size stays sharp: the product's
// mark (menu button, tray, desktop icon), a folder with an upward arrow, a magnifying glass.

#include <cairomm/context.h>
#include <gdkmm/pixbuf.h>

#include "platform/unit.h"

namespace zelmora::gtk {

// Draws the picture filling the square (0, 0, size, size) of cr; Picture::None draws nothing.
void drawPicture(const Cairo::RefPtr<Cairo::Context>& cr, platform::Picture picture, double size);

// The picture as a pixbuf of size by size pixels (transparent background).
Glib::RefPtr<Gdk::Pixbuf> renderPicture(platform::Picture picture, int size);

// The size a picture is designed for, in pixels.
int nominalSize(platform::Picture picture);

}  // namespace zelmora::gtk
