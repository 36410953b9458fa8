// The music player control: GStreamer's playbin behind the members the playback rules read,
// with its own play/pause, stop, seek bar, time, volume and status line drawn inside its rect.

#include <gst/gst.h>
#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/address.h"
#include "platform/drives.h"
#include "platform/gtk/media/create-media-player.h"

namespace zelmora::gtk {
namespace {

using platform::kPlayStatePaused;
using platform::kPlayStatePlaying;
using platform::kPlayStateStopped;

// Play state while media is being opened or buffered (the original control's "transitioning").
constexpr int kPlayStateTransitioning = 9;
constexpr int kPlayStateNoMedia = 0;

constexpr const char* kStatusReady = "就绪";
constexpr const char* kStatusOpening = "正在打开媒体";
constexpr const char* kStatusConnecting = "正在连接";
constexpr const char* kStatusPlaying = "正在播放";
constexpr const char* kStatusPaused = "已暂停";

// Sources a playlist row may reach. A playlist file comes from anywhere, so a row must not be
// able to pick an arbitrary GStreamer source (fd://, appsrc://, device sources…).
constexpr std::array<std::string_view, 7> kPlayableSchemes = {"file", "http", "https", "mms",
                                                               "mmsh", "rtsp", "rtsps"};

struct PipelineDeleter {
  void operator()(GstElement* e) const {
    gst_element_set_state(e, GST_STATE_NULL);
    gst_object_unref(e);
  }
};
using PipelinePtr = std::unique_ptr<GstElement, PipelineDeleter>;

struct GstObjectDeleter {
  void operator()(gpointer p) const { gst_object_unref(p); }
};
using BusPtr = std::unique_ptr<GstBus, GstObjectDeleter>;

// A bus watch on the default main context, removed with its owner.
class BusWatch {
 public:
  BusWatch() = default;
  BusWatch(const BusWatch&) = delete;
  BusWatch& operator=(const BusWatch&) = delete;
  ~BusWatch() { reset(); }
  void attach(GstBus* bus, GstBusFunc fn, gpointer data) {
    reset();
    id_ = gst_bus_add_watch(bus, fn, data);
  }
  void reset() {
    if (id_ != 0) g_source_remove(id_);
    id_ = 0;
  }

 private:
  guint id_ = 0;
};

struct ErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
struct CharDeleter {
  void operator()(gchar* s) const { g_free(s); }
};

std::string lowerScheme(std::string_view uri) {
  std::string scheme(uri.substr(0, uri.find(':')));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

// The URI playbin gets for a row title, empty when the row cannot be played.
std::string playableUri(const std::string& address) {
  std::string uri = platform::toUri(address, platform::listDrives());
  std::string scheme = lowerScheme(uri);
  bool allowed = std::find(kPlayableSchemes.begin(), kPlayableSchemes.end(), scheme) !=
                 kPlayableSchemes.end();
  if (!allowed || !gst_uri_is_valid(uri.c_str())) return {};
  return uri;
}

std::string clockText(gint64 ns) {
  if (ns < 0) ns = 0;
  gint64 s = ns / GST_SECOND;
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
  std::string shown = platform::displayAddress(address);
  auto cut = shown.find_last_of("/\\");
  if (cut != std::string::npos && cut + 1 < shown.size()) shown = shown.substr(cut + 1);
  return shown;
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
  void drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, int px,
                double w, double centreY) {
    auto layout = create_pango_layout(text);
    Pango::FontDescription font;
    font.set_absolute_size(px * PANGO_SCALE);
    layout->set_font_description(font);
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

constexpr const char* kCss = R"(
.zelmora-player { background-color: #eef1f6; }
.zelmora-player button { padding: 0 4px; min-height: 0; min-width: 0; }
.zelmora-player scale { padding: 0; margin: 0 2px; min-height: 0; }
.zelmora-player scale trough { min-height: 4px; }
.zelmora-player scale slider { min-height: 10px; min-width: 10px; margin: -4px; }
.zelmora-player .status { background-color: #d9dee8; color: #1a2a44; padding: 0 4px; }
.zelmora-player label { font-size: 9pt; }
)";

void styleTree(Gtk::Widget& w, const Glib::RefPtr<Gtk::CssProvider>& css) {
  w.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
    for (auto* child : c->get_children()) styleTree(*child, css);
  }
}

class GstMediaPlayer final : public platform::MediaPlayer, public platform::PlayerControls {
 public:
  GstMediaPlayer(Gtk::Fixed& parent, const platform::UnitDesign& design)
      : parent_(parent), rect_(design.rect) {
    // GStreamer starts with the first song, not with the program: building its plugin
    // registry costs a cold start almost half a second.
    buildWidgets(design);
    parent_.put(root_, rect_.left, rect_.top);
    root_.set_size_request(rect_.width, rect_.height);
    root_.show_all();
    if (!design.visible) root_.hide();
    root_.set_sensitive(design.enabled);
    refresh();
  }

  ~GstMediaPlayer() override {
    clock_.disconnect();
    watch_.reset();
    parent_.remove(root_);
  }

  // Unit
  platform::Rect rect() const override { return rect_; }
  void move(const platform::Move& m) override {
    platform::Rect r = platform::applyMove(rect_, m);
    if (r == rect_) return;
    if (r.left != rect_.left || r.top != rect_.top) parent_.move(root_, r.left, r.top);
    if (r.width != rect_.width || r.height != rect_.height)
      root_.set_size_request(r.width, r.height);
    rect_ = r;
  }
  bool visible() const override { return root_.get_visible(); }
  void setVisible(bool visible) override {
    if (visible == root_.get_visible()) return;
    root_.set_visible(visible);
  }
  bool enabled() const override { return root_.get_sensitive(); }
  void setEnabled(bool enabled) override { root_.set_sensitive(enabled); }

  // MediaPlayer
  void setURL(const std::string& url) override {
    url_ = url;
    halt();
    uri_.clear();
    if (url.empty()) {
      // Nothing to play: it reports stopped for as long as it holds no media.
      setStatus(platform::kStatusStopped, kPlayStateNoMedia);
      return;
    }
    ensurePipeline();
    uri_ = playableUri(url);
    if (uri_.empty() || !pipeline_) {
      g_debug("player: cannot play %s", url.c_str());
      setStatus(platform::kStatusStopped, kPlayStateStopped);
      return;
    }
    g_object_set(pipeline_.get(), "uri", uri_.c_str(), nullptr);
    start();
  }
  std::string URL() const override { return url_; }
  std::string status() const override { return status_; }
  int playState() const override { return playState_; }
  platform::PlayerControls& controls() override { return *this; }

  // PlayerControls
  void play() override {
    if (uri_.empty() || !pipeline_) return;
    if (playState_ == kPlayStatePaused) {
      target_ = GST_STATE_PLAYING;
      if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        fail("resume refused");
      return;
    }
    if (playState_ == kPlayStateStopped) start();
  }

 private:
  void ensurePipeline() {
    if (pipeline_) return;
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    buildPipeline();
  }

  void buildPipeline() {
    GstElement* bin = gst_element_factory_make("playbin", "zelmora-player");
    if (!bin) {
      g_debug("player: no playbin");
      return;
    }
    pipeline_.reset(GST_ELEMENT(gst_object_ref_sink(bin)));
    // Audio only: a video track must not open a window of its own.
    GstElement* videoSink = gst_element_factory_make("fakesink", nullptr);
    if (videoSink) g_object_set(pipeline_.get(), "video-sink", videoSink, nullptr);
    guint flags = 0;
    g_object_get(pipeline_.get(), "flags", &flags, nullptr);
    flags &= ~(0x1u /* video */ | 0x4u /* text */ | 0x8u /* vis */);
    g_object_set(pipeline_.get(), "flags", flags, nullptr);
    bus_.reset(gst_element_get_bus(pipeline_.get()));
    watch_.attach(bus_.get(), &GstMediaPlayer::onBusMessage, this);
    applyVolume();
  }

  void buildWidgets(const platform::UnitDesign& design) {
    root_.set_name(design.name);
    root_.get_style_context()->add_class("zelmora-player");
    root_.add(column_);
    column_.pack_start(screen_, true, true, 0);
    screen_.set_size_request(-1, 60);

    seek_.set_draw_value(false);
    seek_.set_range(0, 1);
    seek_.set_increments(5, 30);
    seek_.set_sensitive(false);
    seek_.set_name(design.name + ".seek");
    seek_.set_size_request(-1, 12);
    seek_.signal_change_value().connect(sigc::mem_fun(*this, &GstMediaPlayer::onSeek), false);
    column_.pack_start(seek_, false, false, 0);

    playButton_.add(playGlyph_);
    playButton_.set_tooltip_text("播放");
    playButton_.set_name(design.name + ".play");
    playButton_.set_relief(Gtk::RELIEF_NONE);
    playButton_.signal_clicked().connect(sigc::mem_fun(*this, &GstMediaPlayer::onPlayPause));
    stopButton_.add(stopGlyph_);
    stopButton_.set_tooltip_text("停止");
    stopButton_.set_name(design.name + ".stop");
    stopButton_.set_relief(Gtk::RELIEF_NONE);
    stopButton_.signal_clicked().connect(sigc::mem_fun(*this, &GstMediaPlayer::onStop));
    buttons_.pack_start(playButton_, false, false, 0);
    buttons_.pack_start(stopButton_, false, false, 0);
    time_.set_xalign(0.0f);
    time_.set_margin_start(6);
    buttons_.pack_start(time_, true, true, 0);
    buttons_.pack_start(speaker_, false, false, 2);
    volume_.set_draw_value(false);
    volume_.set_range(0, 100);
    volume_.set_increments(5, 20);
    volume_.set_value(volumePercent_);
    volume_.set_size_request(80, -1);
    volume_.set_tooltip_text("音量");
    volume_.set_name(design.name + ".volume");
    volume_.signal_value_changed().connect([this] {
      volumePercent_ = volume_.get_value();
      applyVolume();
    });
    buttons_.pack_start(volume_, false, false, 0);
    buttons_.set_size_request(-1, 22);
    column_.pack_start(buttons_, false, false, 0);

    statusLine_.get_style_context()->add_class("status");
    statusLine_.set_xalign(0.0f);
    statusLine_.set_ellipsize(Pango::ELLIPSIZE_END);
    statusLine_.set_name(design.name + ".status");
    statusBox_.get_style_context()->add_class("status");
    statusBox_.add(statusLine_);
    column_.pack_start(statusBox_, false, false, 0);

    auto css = Gtk::CssProvider::create();
    css->load_from_data(kCss);
    styleTree(root_, css);
  }

  void applyVolume() {
    if (!pipeline_) return;
    double linear = std::pow(volumePercent_ / 100.0, 3.0);  // cubic, as people hear loudness
    g_object_set(pipeline_.get(), "volume", linear, nullptr);
  }

  // Starts the current URI from its beginning.
  void start() {
    target_ = GST_STATE_PLAYING;
    duration_ = -1;
    bool network = lowerScheme(uri_) != "file";
    setStatus(network ? kStatusConnecting : kStatusOpening, kPlayStateTransitioning);
    GstStateChangeReturn ret = gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
    if (ret == GST_STATE_CHANGE_FAILURE) fail("cannot start");
    // A live stream (a radio) is never paused to fill its buffer.
    live_ = ret == GST_STATE_CHANGE_NO_PREROLL;
  }

  // The pipeline down to NULL, and whatever it said before forgotten, so a late message of the
  // old media cannot stop the new one.
  void halt() {
    target_ = GST_STATE_NULL;
    buffering_ = false;
    live_ = false;
    duration_ = -1;
    if (!pipeline_) return;
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    gst_bus_set_flushing(bus_.get(), TRUE);
    gst_bus_set_flushing(bus_.get(), FALSE);
  }

  void fail(const char* why) {
    g_debug("player: %s: %s", why, uri_.c_str());
    halt();
    setStatus(platform::kStatusStopped, kPlayStateStopped);
  }

  void setStatus(const std::string& text, int state) {
    if (text != status_ || state != playState_)
      g_debug("player: status %s, play state %d (%s)", text.c_str(), state, url_.c_str());
    status_ = text;
    playState_ = state;
    bool running = state == kPlayStatePlaying || state == kPlayStatePaused ||
                   state == kPlayStateTransitioning;
    if (running && !clock_.connected())
      clock_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &GstMediaPlayer::onClock), 250);
    if (!running) clock_.disconnect();
    refresh();
  }

  static gboolean onBusMessage(GstBus*, GstMessage* msg, gpointer data) {
    static_cast<GstMediaPlayer*>(data)->handle(msg);
    return G_SOURCE_CONTINUE;
  }

  void handle(GstMessage* msg) {
    switch (GST_MESSAGE_TYPE(msg)) {
      case GST_MESSAGE_EOS:
        g_debug("player: end of %s", url_.c_str());
        halt();
        setStatus(platform::kStatusStopped, kPlayStateStopped);
        break;
      case GST_MESSAGE_ERROR: {
        GError* raw = nullptr;
        gchar* rawDebug = nullptr;
        gst_message_parse_error(msg, &raw, &rawDebug);
        std::unique_ptr<GError, ErrorDeleter> err(raw);
        std::unique_ptr<gchar, CharDeleter> debug(rawDebug);
        g_debug("player: error %s", err ? err->message : "?");
        fail("cannot play");
        break;
      }
      case GST_MESSAGE_STATE_CHANGED: {
        if (GST_MESSAGE_SRC(msg) != GST_OBJECT(pipeline_.get())) break;
        GstState oldState, newState, pending;
        gst_message_parse_state_changed(msg, &oldState, &newState, &pending);
        onPipelineState(newState, pending);
        break;
      }
      case GST_MESSAGE_BUFFERING: {
        gint percent = 0;
        gst_message_parse_buffering(msg, &percent);
        onBuffering(percent);
        break;
      }
      case GST_MESSAGE_DURATION_CHANGED:
        duration_ = -1;
        break;
      case GST_MESSAGE_CLOCK_LOST:
        if (target_ == GST_STATE_PLAYING) {
          gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
          gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
        }
        break;
      default:
        break;
    }
  }

  void onPipelineState(GstState state, GstState pending) {
    if (pending != GST_STATE_VOID_PENDING) return;
    // A late PLAYING from before a pause or a stop says nothing about now.
    if (state == GST_STATE_PLAYING && target_ == GST_STATE_PLAYING) {
      setStatus(kStatusPlaying, kPlayStatePlaying);
    } else if (state == GST_STATE_PAUSED && target_ == GST_STATE_PAUSED) {
      setStatus(kStatusPaused, kPlayStatePaused);
    }
  }

  void onBuffering(int percent) {
    if (target_ == GST_STATE_NULL || live_) return;
    char text[64];
    if (percent < 100) {
      std::snprintf(text, sizeof text, "正在缓冲 (%d%%)", percent);
      if (!buffering_ && target_ == GST_STATE_PLAYING)
        gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
      buffering_ = true;
      if (target_ == GST_STATE_PLAYING) setStatus(text, kPlayStateTransitioning);
    } else if (buffering_) {
      buffering_ = false;
      if (target_ == GST_STATE_PLAYING) gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
    }
  }

  void onPlayPause() {
    if (playState_ == kPlayStatePlaying || (playState_ == kPlayStateTransitioning &&
                                            target_ == GST_STATE_PLAYING)) {
      target_ = GST_STATE_PAUSED;
      if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        fail("pause refused");
        return;
      }
      setStatus(kStatusPaused, kPlayStatePaused);
      return;
    }
    play();
  }

  void onStop() {
    if (uri_.empty()) return;
    halt();
    setStatus(platform::kStatusStopped, kPlayStateStopped);
  }

  bool onSeek(Gtk::ScrollType, double seconds) {
    if (!pipeline_ || duration_ <= 0) return true;
    gint64 to = static_cast<gint64>(std::clamp(seconds, 0.0, duration_ / double(GST_SECOND)) *
                                    GST_SECOND);
    gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                            to);
    position_ = to;
    refresh();
    return true;
  }

  bool onClock() {
    refresh();
    return true;
  }

  // Position and length are asked only of a pipeline that has prerolled: before that a query
  // may have to wait on the network.
  void readPosition() {
    if (playState_ != kPlayStatePlaying && playState_ != kPlayStatePaused) {
      position_ = 0;
      return;
    }
    gint64 pos = 0;
    if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &pos)) position_ = pos;
    if (duration_ <= 0) {
      gint64 dur = 0;
      if (gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &dur) && dur > 0)
        duration_ = dur;
    }
  }

  void refresh() {
    if (pipeline_) readPosition();
    bool playing = playState_ == kPlayStatePlaying ||
                   (playState_ == kPlayStateTransitioning && target_ == GST_STATE_PLAYING);
    playGlyph_.setGlyph(playing ? Glyph::Pause : Glyph::Play);
    playButton_.set_tooltip_text(playing ? "暂停" : "播放");
    playButton_.set_sensitive(!uri_.empty());
    stopButton_.set_sensitive(!uri_.empty() && playState_ != kPlayStateStopped);
    bool known = duration_ > 0;
    seek_.set_sensitive(known);
    seek_.set_range(0, known ? duration_ / double(GST_SECOND) : 1.0);
    seek_.set_value(known ? position_ / double(GST_SECOND) : 0.0);
    std::string times = clockText(position_) + " / " + (known ? clockText(duration_) : "--:--");
    time_.set_text(times);
    std::string line = status_;
    if (playState_ == kPlayStatePlaying || playState_ == kPlayStatePaused) line += "  " + times;
    statusLine_.set_text(status_.empty() ? kStatusReady : status_);
    screen_.set(mediaName(url_), url_.empty() ? std::string() : line);
  }

  Gtk::Fixed& parent_;
  platform::Rect rect_;

  std::string url_;
  std::string uri_;
  std::string status_ = kStatusReady;
  int playState_ = kPlayStateNoMedia;
  GstState target_ = GST_STATE_NULL;
  bool buffering_ = false;
  bool live_ = false;
  gint64 position_ = 0;
  gint64 duration_ = -1;
  double volumePercent_ = 80;

  PipelinePtr pipeline_;
  BusPtr bus_;
  BusWatch watch_;
  sigc::connection clock_;

  // Containers first, so the leaves are gone before the boxes that hold them.
  Gtk::EventBox root_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 1};
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 1};
  Gtk::EventBox statusBox_;
  PictureArea screen_;
  Gtk::Scale seek_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Button playButton_;
  Gtk::Button stopButton_;
  GlyphArea playGlyph_{Glyph::Play};
  GlyphArea stopGlyph_{Glyph::Stop};
  Gtk::Label time_;
  GlyphArea speaker_{Glyph::Speaker};
  Gtk::Scale volume_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label statusLine_;
};

}  // namespace

std::unique_ptr<platform::MediaPlayer> createMediaPlayer(Gtk::Fixed& parent,
                                                         const platform::UnitDesign& design) {
  return std::make_unique<GstMediaPlayer>(parent, design);
}

}  // namespace zelmora::gtk
