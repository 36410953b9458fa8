/*
 * Measures and paints a picture beside a caption through one Pango layout, built on first use and
 * shared by the size requests and on_draw. A changed font or screen drops that layout, and the
 * next caller of layout() builds a new one. The minimum size is always 0, so the container may
 * shrink the face freely, and on_draw works out its positions again from whatever room it was
 * given.
 */
#include "platform/gtk/face.h"

#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "platform/gtk/pictures.h"

namespace zelmora::gtk {
namespace {
constexpr int kGap = 3;  // between picture and caption
}

Face::Face(const std::string& caption, platform::Picture picture, Align align)
    : Glib::ObjectBase("ZelmoraFace"), caption_(caption), picture_(picture), align_(align) {
  // Without a window of its own the face draws on its parent's.
  set_has_window(false);
}

void Face::setCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  if (layout_) layout_->set_text(caption_);
  queue_draw();
}

Glib::RefPtr<Pango::Layout> Face::layout() const {
  // The size requests are const but creating a layout is not, hence the cast and the mutable
  // field.
  if (!layout_) layout_ = const_cast<Face*>(this)->create_pango_layout(caption_);
  return layout_;
}

int Face::pictureSize(int available) const {
  if (picture_ == platform::Picture::None) return 0;
  // The picture shrinks to fit but never grows past its nominal size, and negative room counts as
  // 0.
  return std::max(0, std::min(nominalSize(picture_), available));
}

void Face::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int w = 0;
  int h = 0;
  if (!caption_.empty()) layout()->get_pixel_size(w, h);
  const int picture = pictureSize(nominalSize(picture_));
  minimum = 0;
  // The gap counts only between two visible parts: a 16-pixel picture and a 40-pixel caption ask
  // for 59, the caption alone for 40.
  natural = picture + (picture && w ? kGap : 0) + w;
}

void Face::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int w = 0;
  int h = 0;
  if (!caption_.empty()) layout()->get_pixel_size(w, h);
  minimum = 0;
  natural = std::max(h, pictureSize(nominalSize(picture_)));
}

void Face::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void Face::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

bool Face::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  int textWidth = 0;
  int textHeight = 0;
  if (!caption_.empty()) layout()->get_pixel_size(textWidth, textHeight);
  // The shorter side limits the picture, so a nominal 16 in an 80 by 14 face is drawn at 14.
  const int picture = pictureSize(std::min(width, height));
  const int content = picture + (picture && textWidth ? kGap : 0) + textWidth;
  // Centred content may start left of 0 when it is wider than the face: both ends are clipped.
  int x = align_ == Align::Center ? (width - content) / 2 : 0;

  if (picture) {
    cr->save();
    cr->translate(x, (height - picture) / 2);
    if (get_state_flags() & Gtk::STATE_FLAG_INSENSITIVE) {
      // Drawn as a group first, so that overlapping shapes fade together instead of showing
      // through each other.
      cr->push_group();
      drawPicture(cr, picture_, picture);
      cr->pop_group_to_source();
      cr->paint_with_alpha(0.4);
    } else {
      drawPicture(cr, picture_, picture);
    }
    cr->restore();
    // The restore above undid the translation, so the caption's start is moved on by hand.
    x += picture + (textWidth ? kGap : 0);
  }
  if (textWidth) {
    get_style_context()->render_layout(cr, x, (height - textHeight) / 2, layout());
  }
  return true;
}

void Face::on_style_updated() {
  Gtk::Widget::on_style_updated();
  // Hover and press restyle the face too; only a new font changes its size.
  const Pango::FontDescription font = get_pango_context()->get_font_description();
  if (font == font_) return;
  font_ = font;
  // Dropped before the resize is queued, so the new measurement uses the new font.
  layout_.reset();
  queue_resize();
}

void Face::on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) {
  Gtk::Widget::on_screen_changed(previous);
  layout_.reset();
}

}  // namespace zelmora::gtk
