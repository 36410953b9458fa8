#pragma once
// What the music player control draws inside its rect: the dark picture area with the song's
// name, the seek bar, play/pause and stop, the time, the volume and the status line. It shows
// what it is given and hands the user's presses on; it plays nothing itself.

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/unit.h"

namespace zelmora::gtk {

class PlayerWidget {
 public:
  struct Actions {
    std::function<void()> playPause;
    std::function<void()> stop;
    std::function<bool(double seconds)> seek;  // false when the song has no known length
    std::function<void(double percent)> volume;
  };

  // What to show besides the name; any text may be any length.
  struct View {
    std::string status;  // the status text
    std::string reason;  // why it stopped without playing, shown after the status
    bool hasMedia = false;
    bool playing = false;  // the play button shows pause
    bool stoppable = false;
    bool running = false;  // playing, paused or on the way: position and time shown
    long long positionNs = 0;
    long long durationNs = -1;  // -1 while unknown
  };

  PlayerWidget(const platform::UnitDesign& design, Actions actions);
  ~PlayerWidget();
  PlayerWidget(const PlayerWidget&) = delete;
  PlayerWidget& operator=(const PlayerWidget&) = delete;

  Gtk::Widget& root();
  // The song's address, empty with none; a playlist row may be megabytes long.
  void setName(const std::string& address);
  void show(const View& view);
  double volumePercent() const;

 private:
  struct Widgets;
  std::unique_ptr<Widgets> widgets_;
};

// How many bytes of a name or a status the control lays out: a row of megabytes would take
// Pango seconds at every draw.
inline constexpr std::size_t kShownBytes = 1024;

}  // namespace zelmora::gtk
