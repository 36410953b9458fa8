#pragma once
// The GStreamer player control, placed in a Gtk::Fixed by the GTK toolkit.

#include <gtkmm/fixed.h>

#include <memory>

#include "platform/media-player.h"

namespace zelmora::gtk {

std::unique_ptr<platform::MediaPlayer> createMediaPlayer(Gtk::Fixed& parent,
                                                         const platform::UnitDesign& design);

}  // namespace zelmora::gtk
