#pragma once
// GStreamer's playbin for the music player, audio only, driven from the main loop: the state
// it is in, told as the player control's status text and play state. No widget.

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <string>

namespace zelmora::gtk {

// Play state while media is being opened or buffered (the original control's "transitioning").
inline constexpr int kPlayStateTransitioning = 9;
inline constexpr int kPlayStateNoMedia = 0;

inline constexpr const char* kStatusReady = "就绪";
inline constexpr const char* kStatusOpening = "正在打开媒体";
inline constexpr const char* kStatusConnecting = "正在连接";
inline constexpr const char* kStatusPlaying = "正在播放";
inline constexpr const char* kStatusPaused = "已暂停";

// A media that is not playing this long after it was asked to is given up like one that
// failed: a local file starts in a fraction of a second unless it is not what it claims (a
// header leading the parser through gigabytes of nothing); a network stream that is still
// buffering gets the same time again as long as it is.
inline constexpr unsigned kLocalOpeningSeconds = 4;
inline constexpr unsigned kNetworkOpeningSeconds = 20;

class Pipeline {
 public:
  // changed runs after every change of status or play state, and after a failure.
  explicit Pipeline(std::function<void()> changed);
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Plays uri from its start; name is what the debug lines call it. False (and stopped, with
  // failure() set) when GStreamer has no playbin or refuses at once.
  bool load(const std::string& uri, const std::string& name);
  // Forgets the media and takes name instead: no media, reported stopped with state, reason
  // kept for failure().
  void unload(const std::string& name, int state, const std::string& reason);
  // Resumes a paused media or starts a stopped one again; nothing without media.
  void play();
  void pause();
  void stop();
  // To seconds from the start; false while the length is unknown.
  bool seek(double seconds);
  void setVolume(double percent);

  const std::string& status() const { return status_; }
  int playState() const { return playState_; }
  bool hasMedia() const { return !uri_.empty(); }
  // Playing, or on its way there (opening, connecting, buffering).
  bool playing() const;
  // Why the current media stopped without ending: GStreamer's error, empty otherwise.
  const std::string& failure() const { return failure_; }
  // Position and length in nanoseconds, asked only of a pipeline that has prerolled (before
  // that a query may have to wait on the network); 0 and -1 otherwise.
  gint64 position();
  gint64 duration();

 private:
  struct PipelineDeleter {
    void operator()(GstElement* e) const;
  };
  struct BusDeleter {
    void operator()(GstBus* b) const;
  };
  class BusWatch {
   public:
    BusWatch() = default;
    BusWatch(const BusWatch&) = delete;
    BusWatch& operator=(const BusWatch&) = delete;
    ~BusWatch() { reset(); }
    void attach(GstBus* bus, GstBusFunc fn, gpointer data);
    void reset();

   private:
    guint id_ = 0;
  };

  void ensure();
  void start();
  void halt();
  void fail(const char* why, const std::string& reason);
  void setStatus(const std::string& text, int state);
  static gboolean onBusMessage(GstBus*, GstMessage* msg, gpointer data);
  void handle(GstMessage* msg);
  void onPipelineState(GstState state, GstState pending);
  void onBuffering(int percent);
  void armOpening();
  void onOpeningTimeout();
  void applyVolume();

  std::function<void()> changed_;
  std::string uri_;
  std::string name_;
  std::string loggedName_;
  std::string status_ = kStatusReady;
  std::string failure_;
  int playState_ = kPlayStateNoMedia;
  GstState target_ = GST_STATE_NULL;
  bool buffering_ = false;
  bool live_ = false;
  gint64 position_ = 0;
  gint64 duration_ = -1;
  double volume_ = 0.8 * 0.8 * 0.8;

  std::unique_ptr<GstElement, PipelineDeleter> pipeline_;
  std::unique_ptr<GstBus, BusDeleter> bus_;
  BusWatch watch_;
  guint opening_ = 0;  // the opening timeout's source, while one runs
};

}  // namespace zelmora::gtk
