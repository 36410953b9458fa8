// The music player control: the members the playback rules read, over the playbin pipeline,
// drawn by the player widget inside its rect. A row is checked before anything opens it.

#include <fcntl.h>
#include <gtkmm.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/drives.h"
#include "platform/gtk/media/create-media-player.h"
#include "platform/gtk/media/pipeline.h"
#include "platform/gtk/media/player-widget.h"
#include "platform/media-source.h"
#include "platform/posix/posix-files.h"

namespace zelmora::gtk {
namespace {

using platform::kPlayStatePaused;
using platform::kPlayStatePlaying;
using platform::kPlayStateStopped;

// Local files GStreamer could not play, by identity: the watch timer gives a one-row list the
// same row ten times a second, and typefinding a file of garbage anew each time burns the
// CPU. A file that changes is tried again.
class KnownFailures {
 public:
  static constexpr std::size_t kKept = 64;

  // Path and facts must both match, so a changed file is not found here. The pointer leads into
  // the list and must be used before an add() can drop the entry.
  const std::string* reasonFor(const std::string& path, const platform::FileFacts& facts) const {
    for (const auto& f : failures_) {
      if (f.path == path && f.facts == facts) return &f.reason;
    }
    return nullptr;
  }
  void add(const std::string& path, const platform::FileFacts& facts, const std::string& reason) {
    // One failure can be reported by several pipeline changes; kept twice, it would push out other
    // files.
    if (reasonFor(path, facts)) return;
    failures_.push_back({path, facts, reason});
    // A 65th failure drops the oldest, and that file would be tried anew.
    if (failures_.size() > kKept) failures_.pop_front();
  }

 private:
  struct Failure {
    std::string path;
    platform::FileFacts facts;
    std::string reason;
  };
  std::deque<Failure> failures_;
};

// The first bytes of a regular file (the source checks rule out pipes and devices).
std::string headOf(const std::string& path) {
  char buffer[16];
  // Should the path have become something else since the check, O_NONBLOCK keeps a pipe from
  // holding up the open, and O_NOCTTY a terminal from becoming the program's own.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {};
  ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  ::close(fd);
  // pread may give fewer than 16 bytes; only those read are passed on. An empty file and a failed
  // read both give an empty string.
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Joins the pipeline and the widget: clicks go from the widget to the pipeline, and its changes
// come back through onPipelineChanged() to be drawn and raised. The callbacks hold this, so the
// object must stay where it was made.
class GstMediaPlayer final : public platform::MediaPlayer, public platform::PlayerControls {
 public:
  GstMediaPlayer(Gtk::Fixed& parent, const platform::UnitDesign& design)
      : parent_(parent),
        rect_(design.rect),
        pipeline_([this] { onPipelineChanged(); }),
        widget_(design, {[this] { onPlayPause(); }, [this] { pipeline_.stop(); },
                         [this](double s) {
                           // Redrawn right after the seek: the clock stands still unless something
                           // runs, and its next tick can be 250 ms away.
                           bool done = pipeline_.seek(s);
                           refresh();
                           return done;
                         },
                         [this](double percent) { pipeline_.setVolume(percent); }}),
        root_(&widget_.root()) {
    pipeline_.setVolume(widget_.volumePercent());
    Gtk::Widget& root = widget_.root();
    parent_.put(root, rect_.left, rect_.top);
    root.set_size_request(rect_.width, rect_.height);
    root.show_all();
    // show_all() shows the root too, so the design's hidden state has to follow it.
    if (!design.visible) root.hide();
    root.set_sensitive(design.enabled);
    refresh();
  }

  ~GstMediaPlayer() override {
    // A sigc connection does not end with its object, and a later tick would call refresh() on a
    // dead player.
    clock_.disconnect();
    parent_.remove(widget_.root());
  }

  // Unit
  platform::Rect rect() const override { return rect_; }
  void move(const platform::Move& m) override {
    platform::Rect r = platform::applyMove(rect_, m);
    if (r == rect_) return;
    Gtk::Widget& root = widget_.root();
    if (r.left != rect_.left || r.top != rect_.top) parent_.move(root, r.left, r.top);
    if (r.width != rect_.width || r.height != rect_.height)
      root.set_size_request(r.width, r.height);
    rect_ = r;
  }
  bool visible() const override { return root_->get_visible(); }
  void setVisible(bool visible) override {
    Gtk::Widget& root = widget_.root();
    if (visible != root.get_visible()) root.set_visible(visible);
  }
  bool enabled() const override { return root_->get_sensitive(); }
  void setEnabled(bool enabled) override { widget_.root().set_sensitive(enabled); }

  // MediaPlayer
  void setURL(const std::string& url) override {
    url_ = url;
    widget_.setName(url);
    // Cleared before the pipeline is touched: a change reported meanwhile must not be put down to
    // the file of the address before.
    source_ = {};
    if (url.empty()) {
      // Nothing to play: it reports stopped for as long as it holds no media.
      pipeline_.unload(url, kPlayStateNoMedia, "");
      return;
    }
    source_ = platform::mediaSourceFor(url, platform::listDrives(), files_);
    if (source_.refusal.empty() && !source_.path.empty()) {
      // A known failure is refused without opening the file; headOf() reads only files not on the
      // list.
      if (const std::string* known = failures_.reasonFor(source_.path, source_.facts)) {
        source_.refusal = *known;
      } else if (platform::riffHeaderOverstates(headOf(source_.path), source_.facts.size)) {
        source_.refusal = "文件头所说的长度比文件长得多";
      }
    }
    // A refusal already found keeps its own reason; the address message is for a URI that
    // GStreamer does not accept.
    if (!source_.refusal.empty() || !gst_uri_is_valid(source_.uri.c_str())) {
      if (source_.refusal.empty()) source_.refusal = "不支持这种地址";
      g_debug("player: cannot play %s: %s", url.c_str(), source_.refusal.c_str());
      pipeline_.unload(url, kPlayStateStopped, source_.refusal);
      return;
    }
    pipeline_.load(source_.uri, url);
  }
  std::string URL() const override { return url_; }
  std::string status() const override { return pipeline_.status(); }
  int playState() const override { return pipeline_.playState(); }
  platform::PlayerControls& controls() override { return *this; }

  // PlayerControls
  void play() override { pipeline_.play(); }

 private:
  void onPlayPause() {
    if (pipeline_.playing()) {
      pipeline_.pause();
    } else {
      pipeline_.play();
    }
  }

  void onPipelineChanged() {
    // A refusal is no failure of the file: only what GStreamer could not play is kept.
    if (pipeline_.playState() == kPlayStateStopped && !pipeline_.failure().empty() &&
        !source_.path.empty() && source_.refusal.empty()) {
      // The next setURL() of this unchanged file is then refused from the list.
      failures_.add(source_.path, source_.facts, pipeline_.failure());
    }
    int state = pipeline_.playState();
    bool running =
        state == kPlayStatePlaying || state == kPlayStatePaused || state == kPlayStateTransitioning;
    // From playing to paused the clock is already connected, and a second one must not be added.
    if (running && !clock_.connected())
      clock_ = Glib::signal_timeout().connect(
          [this] {
            refresh();
            return true;
          },
          250);
    if (!running) clock_.disconnect();
    refresh();
    if (pipeline_.status() != raisedStatus_) {
      // Stored before the raise, so a handler that leads back here does not raise the same status
      // again.
      raisedStatus_ = pipeline_.status();
      statusChanged.raise();
    }
  }

  void refresh() {
    int state = pipeline_.playState();
    PlayerWidget::View v;
    v.status = pipeline_.status();
    v.reason = state == kPlayStateStopped ? pipeline_.failure() : std::string();
    v.hasMedia = pipeline_.hasMedia();
    v.playing = pipeline_.playing();
    v.stoppable = pipeline_.hasMedia() && state != kPlayStateStopped;
    // In transition the clock ticks and stoppable can be true, yet running is false.
    v.running = state == kPlayStatePlaying || state == kPlayStatePaused;
    v.positionNs = pipeline_.position();
    v.durationNs = pipeline_.duration();
    widget_.show(v);
  }

  Gtk::Fixed& parent_;
  platform::Rect rect_;
  std::string url_;
  std::string raisedStatus_ = kStatusReady;
  platform::MediaSource source_;
  posix::PosixFiles files_;
  KnownFailures failures_;
  // Declared before widget_, whose callbacks use it, so it is destroyed after the widget.
  Pipeline pipeline_;
  PlayerWidget widget_;
  // The same widget as widget_.root(), for the const getters; set from widget_, so declared after
  // it.
  Gtk::Widget* root_;
  sigc::connection clock_;
};

}  // namespace

std::unique_ptr<platform::MediaPlayer> createMediaPlayer(Gtk::Fixed& parent,
                                                         const platform::UnitDesign& design) {
  return std::make_unique<GstMediaPlayer>(parent, design);
}

}  // namespace zelmora::gtk
