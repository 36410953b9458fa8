/*
 * Plays one URI at a time through a GStreamer playbin and turns bus messages into a status text
 * and play state. load() and play() lead to start(), which records PLAYING in target_ and asks
 * GStreamer for it; the answer comes later on the bus, through handle() to onPipelineState() or
 * onBuffering(). Those two compare target_, what was last asked for, with what is reported, so an
 * overtaken message changes nothing. halt() is the common way down for a new load, an unload, a
 * stop, an end or a failure, and setStatus() tells the owner through changed_. The opening timeout
 * gives up a start that leads nowhere.
 */
#include "platform/gtk/media/pipeline.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/gtk/glib-handles.h"
#include "platform/media-player.h"

namespace zelmora::gtk {
namespace {

using platform::kPlayStatePaused;
using platform::kPlayStatePlaying;
using platform::kPlayStateStopped;

bool isNetwork(const std::string& uri) {
  std::string scheme = uri.substr(0, uri.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme != "file";
}

}  // namespace

// GStreamer wants an element in the NULL state before its last reference goes, so the order of
// these two calls matters.
void Pipeline::PipelineDeleter::operator()(GstElement* e) const {
  gst_element_set_state(e, GST_STATE_NULL);
  gst_object_unref(e);
}

void Pipeline::BusDeleter::operator()(GstBus* b) const { gst_object_unref(b); }

// Drops an earlier watch first, so one BusWatch holds one source at most; an id_ of 0 means none.
void Pipeline::BusWatch::attach(GstBus* bus, GstBusFunc fn, gpointer data) {
  reset();
  id_ = gst_bus_add_watch(bus, fn, data);
}

void Pipeline::BusWatch::reset() {
  if (id_ != 0) g_source_remove(id_);
  id_ = 0;
}

Pipeline::Pipeline(std::function<void()> changed) : changed_(std::move(changed)) {}

Pipeline::~Pipeline() {
  // The watch first, so no message of the dying pipeline reaches a half-destroyed owner.
  watch_.reset();
  // The timeout's callback holds a bare pointer to this object, so it must not outlive it.
  if (opening_ != 0) g_source_remove(opening_);
}

// Halts the old media before anything else, so its state and queued messages are gone when the new
// URI is set. uri_ stays empty until a playbin exists, which keeps hasMedia() false when there is
// none.
bool Pipeline::load(const std::string& uri, const std::string& name) {
  halt();
  name_ = name;
  uri_.clear();
  failure_.clear();
  ensure();
  if (!pipeline_) {
    fail("no playbin", "没有可用的播放组件");
    return false;
  }
  uri_ = uri;
  g_object_set(pipeline_.get(), "uri", uri_.c_str(), nullptr);
  start();
  // start() returns nothing; a refusal shows as the stopped state that fail() has set.
  return playState_ != kPlayStateStopped;
}

void Pipeline::unload(const std::string& name, int state, const std::string& reason) {
  halt();
  name_ = name;
  uri_.clear();
  // Set before setStatus(), because changed_ runs in there and may read failure().
  failure_ = reason;
  setStatus(platform::kStatusStopped, state);
}

// Only the paused and stopped states act; while playing or opening a second call does nothing. On
// resume the play state stays paused until the bus reports PLAYING.
void Pipeline::play() {
  if (uri_.empty() || !pipeline_) return;
  if (playState_ == kPlayStatePaused) {
    target_ = GST_STATE_PLAYING;
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      fail("resume refused", "无法继续播放");
    return;
  }
  if (playState_ == kPlayStateStopped) start();
}

// Also works while opening or buffering, as playing() covers both. With target_ at PAUSED, a
// buffer that fills later does not start the sound again.
void Pipeline::pause() {
  if (!playing() || !pipeline_) return;
  target_ = GST_STATE_PAUSED;
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    fail("pause refused", "无法暂停");
    return;
  }
  setStatus(kStatusPaused, kPlayStatePaused);
}

// Keeps uri_, so play() can start the same media again from its beginning.
void Pipeline::stop() {
  if (uri_.empty()) return;
  halt();
  setStatus(platform::kStatusStopped, kPlayStateStopped);
}

bool Pipeline::seek(double seconds) {
  if (!pipeline_ || duration_ <= 0) return false;
  // Clamped to the known length: with a duration_ of 200 s, 250 becomes 200000000000 ns and -5
  // becomes 0. duration_ is filled by duration(), so until that has got an answer seek() returns
  // false.
  gint64 to =
      static_cast<gint64>(std::clamp(seconds, 0.0, duration_ / double(GST_SECOND)) * GST_SECOND);
  gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME,
                          static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                          to);
  position_ = to;
  return true;
}

void Pipeline::setVolume(double percent) {
  // 50 percent gives 0.125 and 80 gives 0.512, the value volume_ starts with.
  volume_ = percent / 100.0 * (percent / 100.0) * (percent / 100.0);  // cubic, as people hear
  applyVolume();
}

bool Pipeline::playing() const {
  return playState_ == kPlayStatePlaying ||
         (playState_ == kPlayStateTransitioning && target_ == GST_STATE_PLAYING);
}

gint64 Pipeline::position() {
  if (!pipeline_ || (playState_ != kPlayStatePlaying && playState_ != kPlayStatePaused)) {
    position_ = 0;
    return position_;
  }
  gint64 pos = 0;
  // A failed query leaves the last known position, which after a seek is its destination.
  if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &pos)) position_ = pos;
  return position_;
}

gint64 Pipeline::duration() {
  if (!pipeline_ || (playState_ != kPlayStatePlaying && playState_ != kPlayStatePaused))
    return duration_;
  // Asked once and then kept; a DURATION_CHANGED message puts it back to -1, so the next call asks
  // again.
  if (duration_ <= 0) {
    gint64 dur = 0;
    if (gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &dur) && dur > 0)
      duration_ = dur;
  }
  return duration_;
}

// GStreamer starts with the first song, not with the program: building its plugin registry
// costs a cold start almost half a second.
void Pipeline::ensure() {
  if (pipeline_) return;
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  GstElement* bin = gst_element_factory_make("playbin", "zelmora-player");
  if (!bin) {
    g_debug("player: no playbin");
    return;
  }
  // A new element comes with a floating reference; sinking it makes it ours, to be given back by
  // PipelineDeleter.
  pipeline_.reset(GST_ELEMENT(gst_object_ref_sink(bin)));
  // Audio only: a video track must not open a window of its own.
  GstElement* videoSink = gst_element_factory_make("fakesink", nullptr);
  if (videoSink) g_object_set(pipeline_.get(), "video-sink", videoSink, nullptr);
  guint flags = 0;
  g_object_get(pipeline_.get(), "flags", &flags, nullptr);
  // Clears three bits and keeps the rest as playbin set them: 0x17 becomes 0x12.
  flags &= ~(0x1u /* video */ | 0x4u /* text */ | 0x8u /* vis */);
  g_object_set(pipeline_.get(), "flags", flags, nullptr);
  bus_.reset(gst_element_get_bus(pipeline_.get()));
  watch_.attach(bus_.get(), &Pipeline::onBusMessage, this);
  // A volume set before the playbin existed was only stored in volume_, and is handed over here.
  applyVolume();
}

void Pipeline::applyVolume() {
  if (pipeline_) g_object_set(pipeline_.get(), "volume", volume_, nullptr);
}

// Starts the current URI from its beginning.
void Pipeline::start() {
  target_ = GST_STATE_PLAYING;
  duration_ = -1;
  failure_.clear();
  setStatus(isNetwork(uri_) ? kStatusConnecting : kStatusOpening, kPlayStateTransitioning);
  GstStateChangeReturn ret = gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
  if (ret == GST_STATE_CHANGE_FAILURE) {
    fail("cannot start", "无法打开");
    return;
  }
  // A live stream (a radio) is never paused to fill its buffer.
  live_ = ret == GST_STATE_CHANGE_NO_PREROLL;
  // Armed only once GStreamer has accepted the start; a refusal has already gone through fail().
  armOpening();
}

void Pipeline::armOpening() {
  if (opening_ != 0) g_source_remove(opening_);
  opening_ = g_timeout_add_seconds(
      isNetwork(uri_) ? kNetworkOpeningSeconds : kLocalOpeningSeconds,
      [](gpointer data) {
        auto* self = static_cast<Pipeline*>(data);
        // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first. Otherwise
        // halt() or armOpening(), both reachable from onOpeningTimeout(), would remove it a second
        // time, or a newly armed id would be overwritten.
        self->opening_ = 0;
        self->onOpeningTimeout();
        return G_SOURCE_REMOVE;
      },
      this);
}

void Pipeline::onOpeningTimeout() {
  // The timeout is not cancelled when playback begins or is paused, so it may fire with nothing
  // left to do.
  if (target_ != GST_STATE_PLAYING || playState_ != kPlayStateTransitioning) return;
  if (buffering_) {
    armOpening();
    return;
  }
  fail("not playing in time", "未能及时开始播放");
}

// The pipeline down to NULL, and whatever it said before forgotten, so a late message of the
// old media cannot stop the new one.
void Pipeline::halt() {
  // With target_ at NULL, onPipelineState() and onBuffering() ignore whatever still arrives.
  target_ = GST_STATE_NULL;
  buffering_ = false;
  live_ = false;
  if (opening_ != 0) g_source_remove(std::exchange(opening_, 0));
  duration_ = -1;
  position_ = 0;
  if (!pipeline_) return;
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  // Flushing throws away the queued messages; switching it off again lets the bus take those of
  // the next media.
  gst_bus_set_flushing(bus_.get(), TRUE);
  gst_bus_set_flushing(bus_.get(), FALSE);
}

// halt() leaves uri_ alone, so play() can try the same media again. failure_ is set before
// setStatus() for the owner's callback to find.
void Pipeline::fail(const char* why, const std::string& reason) {
  g_debug("player: %s: %s", why, uri_.c_str());
  halt();
  failure_ = reason;
  setStatus(platform::kStatusStopped, kPlayStateStopped);
}

void Pipeline::setStatus(const std::string& text, int state) {
  // Only the debug line depends on a difference; changed_ runs on each call, after both fields are
  // set.
  if (text != status_ || state != playState_ || name_ != loggedName_) {
    g_debug("player: status %s, play state %d (%s)", text.c_str(), state, name_.c_str());
    loggedName_ = name_;
  }
  status_ = text;
  playState_ = state;
  if (changed_) changed_();
}

gboolean Pipeline::onBusMessage(GstBus*, GstMessage* msg, gpointer data) {
  static_cast<Pipeline*>(data)->handle(msg);
  return G_SOURCE_CONTINUE;
}

void Pipeline::handle(GstMessage* msg) {
  switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
      g_debug("player: end of %s", name_.c_str());
      // failure_ was cleared by start() and stays empty here, which tells a song that ended from
      // one that failed.
      halt();
      setStatus(platform::kStatusStopped, kPlayStateStopped);
      break;
    case GST_MESSAGE_ERROR: {
      GError* raw = nullptr;
      gchar* rawDebug = nullptr;
      gst_message_parse_error(msg, &raw, &rawDebug);
      GErrorPtr err(raw);
      GCharPtr debug(rawDebug);
      g_debug("player: error %s", err ? err->message : "?");
      fail("cannot play", "无法播放此媒体");
      break;
    }
    case GST_MESSAGE_STATE_CHANGED: {
      // The elements inside the playbin post their own state changes on the same bus; only those
      // of the playbin itself count.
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
    case GST_MESSAGE_DURATION_CHANGED: duration_ = -1; break;
    case GST_MESSAGE_CLOCK_LOST:
      if (target_ == GST_STATE_PLAYING) {
        // Going through PAUSED and back makes the pipeline choose a new clock.
        gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
        gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
      }
      break;
    default: break;
  }
}

void Pipeline::onPipelineState(GstState state, GstState pending) {
  // A pending state means a step on the way: PAUSED with PLAYING pending is not a pause.
  if (pending != GST_STATE_VOID_PENDING) return;
  // A late PLAYING from before a pause or a stop says nothing about now.
  if (state == GST_STATE_PLAYING && target_ == GST_STATE_PLAYING) {
    setStatus(kStatusPlaying, kPlayStatePlaying);
  } else if (state == GST_STATE_PAUSED && target_ == GST_STATE_PAUSED) {
    setStatus(kStatusPaused, kPlayStatePaused);
  }
}

void Pipeline::onBuffering(int percent) {
  if (target_ == GST_STATE_NULL || live_) return;
  if (percent < 100) {
    char text[64];
    g_snprintf(text, sizeof text, "正在缓冲 (%d%%)", percent);
    // Only the first message below 100 pauses the pipeline. For 40, 70, 100 the calls are pause,
    // nothing, play; the status turns to playing when the bus then reports PLAYING.
    if (!buffering_ && target_ == GST_STATE_PLAYING)
      gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
    buffering_ = true;
    // When the user has paused, the buffer fills quietly and the paused status stays.
    if (target_ == GST_STATE_PLAYING) setStatus(text, kPlayStateTransitioning);
  } else if (buffering_) {
    buffering_ = false;
    if (target_ == GST_STATE_PLAYING) gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
  }
}

}  // namespace zelmora::gtk
