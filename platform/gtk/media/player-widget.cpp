/*
 * Builds the player's GTK widgets and redraws them from snapshots of the playback state. The
 * constructor makes and styles the whole tree once; clicks and slider moves then go out through
 * the actions, and the result comes back in the next show(). setName() only stores the name for
 * that show() to draw. Since show() is called again and again while a song runs, texts and
 * pictures are compared before they are replaced, which saves needless redraws.
 */
#include "platform/gtk/media/player-widget.h"

#include <algorithm>
#include <cstdio>

#include "platform/address.h"
#include "platform/posix/utf.h"

namespace zelmora::gtk {
namespace {

// Fractions of a second are dropped and negative times count as zero. 65 seconds gives "01:05";
// 3725 seconds gives "1:02:05", as hours appear only from 3600 on.
std::string clockText(long long ns) {
  if (ns < 0) ns = 0;
  long long s = ns / 1000000000LL;
  char buf[32];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(s / 60), static_cast<int>(s % 60));
  }
  return buf;
}

// The name people recognise a song by: the last part of its path or URL.
std::string mediaName(const std::string& address) {
  // The end of a very long address is what names it; only that part is decoded and shown.
  std::string_view tail = address;
  if (tail.size() > 4 * kShownBytes) tail = tail.substr(tail.size() - 4 * kShownBytes);
  std::string shown = platform::displayAddress(tail);
  // Both separators count, so "/music/a.mp3" gives "a.mp3". An address that ends in a separator is
  // kept whole, because cutting there would leave an empty name.
  auto cut = shown.find_last_of("/\\");
  if (cut != std::string::npos && cut + 1 < shown.size()) shown = shown.substr(cut + 1);
  return posix::utf::shownPrefix(posix::utf::sanitized(shown), kShownBytes);
}

enum class Glyph { Play, Pause, Stop, Speaker };

// A small drawn picture for the transport buttons, so they look the same whatever icon theme
// the machine has.
class GlyphArea : public Gtk::DrawingArea {
 public:
  explicit GlyphArea(Glyph g) : glyph_(g) { set_size_request(14, 14); }
  void setGlyph(Glyph g) {
    if (g == glyph_) return;
    glyph_ = g;
    queue_draw();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    double w = get_allocated_width();
    double h = get_allocated_height();
    // The picture is a centred square of 80% of the shorter side, and the shapes below are
    // fractions of it. An area of 14 by 14 gives a side of 11.2 and margins of 1.4.
    double s = std::min(w, h) * 0.8;
    double x = (w - s) / 2;
    double y = (h - s) / 2;
    cr->set_source_rgb(0.13, 0.22, 0.40);
    if (!get_sensitive()) cr->set_source_rgb(0.6, 0.6, 0.6);
    switch (glyph_) {
      case Glyph::Play:
        cr->move_to(x + s * 0.15, y);
        cr->line_to(x + s, y + s / 2);
        cr->line_to(x + s * 0.15, y + s);
        cr->close_path();
        cr->fill();
        break;
      case Glyph::Pause:
        cr->rectangle(x + s * 0.1, y, s * 0.3, s);
        cr->rectangle(x + s * 0.6, y, s * 0.3, s);
        cr->fill();
        break;
      case Glyph::Stop:
        cr->rectangle(x + s * 0.1, y + s * 0.1, s * 0.8, s * 0.8);
        cr->fill();
        break;
      case Glyph::Speaker:
        cr->move_to(x, y + s * 0.35);
        cr->line_to(x + s * 0.3, y + s * 0.35);
        cr->line_to(x + s * 0.65, y);
        cr->line_to(x + s * 0.65, y + s);
        cr->line_to(x + s * 0.3, y + s * 0.65);
        cr->line_to(x, y + s * 0.65);
        cr->close_path();
        cr->fill();
        cr->set_line_width(1.2);
        // The sound wave: an arc of about 52 degrees to each side of the horizontal, opening to
        // the right. fill() has cleared the path, so no line joins it to the speaker's body.
        cr->arc(x + s * 0.65, y + s / 2, s * 0.3, -0.9, 0.9);
        cr->stroke();
        break;
    }
    return true;
  }

 private:
  Glyph glyph_;
};

// The dark picture area at the top: the song's name and where it is.
class PictureArea : public Gtk::DrawingArea {
 public:
  void set(const std::string& name, const std::string& line) {
    if (name == name_ && line == line_) return;
    name_ = name;
    line_ = line;
    queue_draw();
  }

 protected:
  // Paints the whole area each time. The two lines are centred at 30% and 68% of the height, so
  // they keep their proportions as the area grows.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    double w = get_allocated_width();
    double h = get_allocated_height();
    auto grad = Cairo::LinearGradient::create(0, 0, 0, h);
    grad->add_color_stop_rgb(0, 0.05, 0.09, 0.20);
    grad->add_color_stop_rgb(1, 0.00, 0.02, 0.06);
    cr->set_source(grad);
    cr->paint();
    cr->set_source_rgb(0.55, 0.80, 1.0);
    drawText(cr, name_.empty() ? std::string("Zelmora") : name_, 12, w, h * 0.30);
    cr->set_source_rgb(0.75, 0.85, 0.95);
    drawText(cr, line_, 10, w, h * 0.68);
    return true;
  }

 private:
  // centreY is the middle of the text, not its top or baseline, so the measured height decides
  // where drawing starts. The absolute size makes px real pixels, independent of the font
  // resolution.
  void drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, int px, double w,
                double centreY) {
    auto layout = create_pango_layout(text);
    Pango::FontDescription font;
    font.set_absolute_size(px * PANGO_SCALE);
    layout->set_font_description(font);
    // Leaves 6 pixels free on each side, matching the move_to() below: a width of 200 gives the
    // text 188. Longer text loses its middle, so the start of a name and its extension stay
    // readable.
    layout->set_width(static_cast<int>((w - 12) * PANGO_SCALE));
    layout->set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    layout->set_alignment(Pango::ALIGN_CENTER);
    int tw = 0;
    int th = 0;
    layout->get_pixel_size(tw, th);
    cr->move_to(6, centreY - th / 2.0);
    layout->show_in_cairo_context(cr);
  }

  std::string name_;
  std::string line_;
};

// The zero minimum sizes override those of the desktop theme, which could otherwise make the
// buttons and sliders too large for the control's rect.
constexpr const char* kCss = R"(
.zelmora-player { background-color: #eef1f6; }
.zelmora-player button { padding: 0 4px; min-height: 0; min-width: 0; }
.zelmora-player scale { padding: 0; margin: 0 2px; min-height: 0; }
.zelmora-player scale trough { min-height: 4px; }
.zelmora-player scale slider { min-height: 10px; min-width: 10px; margin: -4px; }
.zelmora-player .status { background-color: #d9dee8; color: #1a2a44; padding: 0 4px; }
.zelmora-player label { font-size: 9pt; }
)";

// A provider added to a style context affects that widget alone and not its children, so the tree
// is walked. Widgets added after this call would go without the style.
void styleTree(Gtk::Widget& w, const Glib::RefPtr<Gtk::CssProvider>& css) {
  w.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
    for (auto* child : c->get_children()) styleTree(*child, css);
  }
}

}  // namespace

// Holds the widgets as plain members, so they live exactly as long as the PlayerWidget and nothing
// else has to free them.
struct PlayerWidget::Widgets {
  Actions actions;
  // The slider starts from this value, and the owner reads it to give the pipeline the same
  // volume.
  double volumePercent = 80;
  std::string shownName;  // the last part of the song's address, as shown
  bool hasName = false;

  // Containers first, so the leaves are gone before the boxes that hold them.
  Gtk::EventBox root;
  Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 1};
  Gtk::Box buttons{Gtk::ORIENTATION_HORIZONTAL, 1};
  Gtk::EventBox statusBox;
  PictureArea screen;
  Gtk::Scale seek{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button playButton;
  Gtk::Button stopButton;
  GlyphArea playGlyph{Glyph::Play};
  GlyphArea stopGlyph{Glyph::Stop};
  Gtk::Label time;
  GlyphArea speaker{Glyph::Speaker};
  Gtk::Scale volume{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label statusLine;
};

PlayerWidget::PlayerWidget(const platform::UnitDesign& design, Actions actions)
    : widgets_(std::make_unique<Widgets>()) {
  Widgets& p = *widgets_;
  p.actions = std::move(actions);
  p.root.set_name(design.name);
  p.root.get_style_context()->add_class("zelmora-player");
  p.root.add(p.column);
  p.column.pack_start(p.screen, true, true, 0);
  p.screen.set_size_request(-1, 60);

  p.seek.set_draw_value(false);
  p.seek.set_range(0, 1);
  p.seek.set_increments(5, 30);
  p.seek.set_sensitive(false);
  p.seek.set_name(design.name + ".seek");
  p.seek.set_size_request(-1, 12);
  // This signal comes from the user's moves and not from set_value(), so show() can move the
  // slider without causing a seek. Connecting before the default handler and returning true keeps
  // GTK from moving the slider itself; the refresh after the seek does that.
  p.seek.signal_change_value().connect(
      [this](Gtk::ScrollType, double seconds) {
        widgets_->actions.seek(seconds);
        return true;
      },
      false);
  p.column.pack_start(p.seek, false, false, 0);

  p.playButton.add(p.playGlyph);
  p.playButton.set_tooltip_text("播放");
  p.playButton.set_name(design.name + ".play");
  p.playButton.set_relief(Gtk::RELIEF_NONE);
  p.playButton.signal_clicked().connect([this] { widgets_->actions.playPause(); });
  p.stopButton.add(p.stopGlyph);
  p.stopButton.set_tooltip_text("停止");
  p.stopButton.set_name(design.name + ".stop");
  p.stopButton.set_relief(Gtk::RELIEF_NONE);
  p.stopButton.signal_clicked().connect([this] { widgets_->actions.stop(); });
  p.buttons.pack_start(p.playButton, false, false, 0);
  p.buttons.pack_start(p.stopButton, false, false, 0);
  p.time.set_xalign(0.0f);
  p.time.set_margin_start(6);
  p.buttons.pack_start(p.time, true, true, 0);
  p.buttons.pack_start(p.speaker, false, false, 2);
  p.volume.set_draw_value(false);
  p.volume.set_range(0, 100);
  p.volume.set_increments(5, 20);
  // Set before the handler below is connected, so the starting value does not call the volume
  // action during construction.
  p.volume.set_value(p.volumePercent);
  p.volume.set_size_request(80, -1);
  p.volume.set_tooltip_text("音量");
  p.volume.set_name(design.name + ".volume");
  p.volume.signal_value_changed().connect([this] {
    widgets_->volumePercent = widgets_->volume.get_value();
    widgets_->actions.volume(widgets_->volumePercent);
  });
  p.buttons.pack_start(p.volume, false, false, 0);
  p.buttons.set_size_request(-1, 22);
  p.column.pack_start(p.buttons, false, false, 0);

  p.statusLine.get_style_context()->add_class("status");
  p.statusLine.set_xalign(0.0f);
  p.statusLine.set_ellipsize(Pango::ELLIPSIZE_END);
  p.statusLine.set_name(design.name + ".status");
  p.statusBox.get_style_context()->add_class("status");
  p.statusBox.add(p.statusLine);
  p.column.pack_start(p.statusBox, false, false, 0);

  auto css = Gtk::CssProvider::create();
  css->load_from_data(kCss);
  // Comes last because it reaches only widgets already in the tree.
  styleTree(p.root, css);
}

// Defined here, where Widgets is a complete type, as the unique_ptr needs for deleting it.
PlayerWidget::~PlayerWidget() = default;

Gtk::Widget& PlayerWidget::root() { return widgets_->root; }

double PlayerWidget::volumePercent() const { return widgets_->volumePercent; }

void PlayerWidget::show(const View& v) {
  Widgets& p = *widgets_;
  p.playGlyph.setGlyph(v.playing ? Glyph::Pause : Glyph::Play);
  p.playButton.set_tooltip_text(v.playing ? "暂停" : "播放");
  p.playButton.set_sensitive(v.hasMedia);
  p.stopButton.set_sensitive(v.stoppable);
  // A length of zero or less means unknown: the slider is then disabled at 0 and the total reads
  // "--:--".
  bool known = v.durationNs > 0;
  p.seek.set_sensitive(known);
  // The range is set before the value because GTK clamps a value to the current range. Both are in
  // seconds, so 215000000000 ns becomes 215.0.
  p.seek.set_range(0, known ? v.durationNs / 1e9 : 1.0);
  p.seek.set_value(known ? v.positionNs / 1e9 : 0.0);
  std::string times = clockText(v.positionNs) + " / " + (known ? clockText(v.durationNs) : "--:--");
  if (p.time.get_text() != times) p.time.set_text(times);

  std::string status = v.status.empty() ? std::string("就绪") : v.status;
  if (!v.reason.empty()) status += "：" + v.reason;
  // The picture area shows the status with the times while running, and the status bar shows it
  // without them. When there is a reason, both show the status followed by it.
  std::string line = v.status;
  if (v.running) line += "  " + times;
  if (!v.reason.empty()) line = status;
  // Both texts are cleaned before they are cut to length, since GTK accepts only valid UTF-8.
  // Comparing the finished text with the label's then works, as it is exactly what was set before.
  status = posix::utf::shownPrefix(posix::utf::sanitized(status), kShownBytes);
  line = posix::utf::shownPrefix(posix::utf::sanitized(line), kShownBytes);
  if (p.statusLine.get_text() != status) p.statusLine.set_text(status);
  // Without a name the second line is left empty, and the picture area draws its default title.
  p.screen.set(p.shownName, p.hasName ? line : std::string());
}

// Nothing is redrawn here. GstMediaPlayer calls this before it loads or unloads, and the status
// change from that brings the show() that displays the name.
void PlayerWidget::setName(const std::string& address) {
  widgets_->hasName = !address.empty();
  widgets_->shownName = address.empty() ? std::string() : mediaName(address);
}

}  // namespace zelmora::gtk
