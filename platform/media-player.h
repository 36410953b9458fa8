#pragma once
// The music player control, with the members the playback rules use.

#include <string>

#include "platform/event.h"
#include "platform/unit.h"

namespace zelmora::platform {

// Play states the rules look for.
inline constexpr int kPlayStateStopped = 1;
inline constexpr int kPlayStatePaused = 2;
inline constexpr int kPlayStatePlaying = 3;

// The status text of a player that has stopped: the end of a song, the user's stop, or media
// that could not be played.
inline constexpr const char* kStatusStopped = "已停止";

class PlayerControls {
 public:
  virtual ~PlayerControls() = default;
  // Starts the current media, or resumes it when paused.
  virtual void play() = 0;
};

class MediaPlayer : public Unit {
 public:
  // Loads the media and starts playing it; the empty text leaves nothing to play.
  // A local path is mapped as platform/address.h says; http URLs play as streams.
  virtual void setURL(const std::string& url) = 0;
  virtual std::string URL() const = 0;

  // Exactly kStatusStopped once playback has ended, was stopped or failed; something else
  // ("正在播放", "已暂停", "正在连接" …) as soon as a new URL is set.
  virtual std::string status() const = 0;

  // kPlayStateStopped, kPlayStatePaused, kPlayStatePlaying, or another value while
  // connecting or with no media (0).
  virtual int playState() const = 0;

  virtual PlayerControls& controls() = 0;

  // Raised after every change of status(), whatever caused it (a new URL, the end of a song,
  // a failure, the user's play or stop).
  Event<void()> statusChanged;
};

}  // namespace zelmora::platform
