#pragma once
// The face of a button or a label: an optional picture and a caption, drawn by us so that the
// widget asks for no more room than the catalogue gives it. GTK's own label asks for the font's
// full line height (17 pixels for 12-pixel Noto Sans CJK), which would stretch a 16-pixel button;
// here the caption is centred in whatever height there is and clipped at the edges, as on Windows.

#include <gtkmm/widget.h>
#include <pangomm/layout.h>

#include <string>

#include "platform/unit.h"

namespace zelmora::gtk {

class Face : public Gtk::Widget {
 public:
  enum class Align { Center, Left };

  Face(const std::string& caption, platform::Picture picture, Align align);

  const std::string& caption() const { return caption_; }
  void setCaption(const std::string& caption);

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_style_updated() override;
  void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;

 private:
  Glib::RefPtr<Pango::Layout> layout() const;
  int pictureSize(int available) const;

  std::string caption_;
  platform::Picture picture_;
  Align align_;
  mutable Glib::RefPtr<Pango::Layout> layout_;
  Pango::FontDescription font_;
};

}  // namespace zelmora::gtk
