// Drives one real player: plays the addresses given on the command line one after the other,
// moving on whenever the player reports stopped (checked every 100 ms, as the watch timer
// does), and prints each status change as "<ms> <playState> <status> | <url>".
//
//   zelmora-player-driver [--rounds N] [--play-at MS] URL…
//
// --play-at calls controls().play() once at that time. Once the window is drawn it prints
// "widget <name> <x> <y> <w> <h>" for each named part of the control, in window coordinates,
// so a test can click the control's own buttons. It ends after N stops (default: one per
// address), or at once with no address. The window's player sits at 6, 6 as in the panel.

#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gtk/media/create-media-player.h"

namespace {

struct Options {
  std::vector<std::string> urls;
  int rounds = -1;
  long playAt = -1;
};

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> long { return i + 1 < argc ? std::atol(argv[++i]) : -1; };
    if (a == "--rounds")
      o.rounds = static_cast<int>(next());
    else if (a == "--play-at")
      o.playAt = next();
    else
      o.urls.push_back(a);
  }
  if (o.rounds < 0) o.rounds = static_cast<int>(o.urls.size());
  return o;
}

void listWidgets(Gtk::Widget& w, Gtk::Widget& top) {
  std::string name = w.get_name();
  if (name.rfind("播放器1", 0) == 0) {
    int x = 0;
    int y = 0;
    w.translate_coordinates(top, 0, 0, x, y);
    std::printf("widget %s %d %d %d %d\n", name.c_str(), x, y, w.get_allocated_width(),
                w.get_allocated_height());
  }
  if (auto* c = dynamic_cast<Gtk::Container*>(&w)) {
    for (auto* child : c->get_children()) listWidgets(*child, top);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options opt = parse(argc, argv);
  int gtkArgc = 1;
  auto app = Gtk::Application::create(gtkArgc, argv, "", Gio::APPLICATION_NON_UNIQUE);
  Gtk::Window window;
  window.set_default_size(402, 172);
  window.set_title("player-driver");
  Gtk::Fixed fixed;
  window.add(fixed);
  zelmora::platform::UnitDesign design;
  design.name = "播放器1";
  design.rect = {6, 6, 390, 160};
  auto player = zelmora::gtk::createMediaPlayer(fixed, design);
  window.show_all();
  window.signal_map_event().connect(
      [&](GdkEventAny*) {
        Glib::signal_timeout().connect_once(
            [&] {
              listWidgets(window, window);
              std::fflush(stdout);
            },
            200);
        return false;
      },
      false);

  auto t0 = std::chrono::steady_clock::now();
  auto ms = [&] {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count());
  };
  std::string last = "\x01";
  std::size_t index = 0;
  int stops = 0;
  bool played = false;

  auto report = [&] {
    std::string s = player->status();
    if (s != last) {
      std::printf("%ld %d %s | %s\n", ms(), player->playState(), s.c_str(), player->URL().c_str());
      std::fflush(stdout);
      last = s;
    }
  };
  auto next = [&] {
    if (index < opt.urls.size()) {
      player->setURL(opt.urls[index++]);
    }
    report();
  };
  Glib::signal_timeout().connect(
      [&] {
        report();
        long now = ms();
        if (opt.playAt >= 0 && !played && now >= opt.playAt) {
          played = true;
          std::printf("%ld action play\n", now);
          player->controls().play();
        }
        if (player->status() == zelmora::platform::kStatusStopped) {
          ++stops;
          if (stops >= opt.rounds) {
            app->quit();
            window.hide();
            return false;
          }
          next();
        }
        return true;
      },
      100);
  if (opt.urls.empty()) return 0;
  next();
  return app->run(window);
}
