#pragma once
// Screen, message box and shell of the GTK toolkit.

#include <gtkmm/window.h>

#include <functional>
#include <vector>

#include "platform/services.h"
#include "platform/shell.h"

namespace zelmora::gtk {

class GtkScreen : public platform::Screen {
 public:
  GtkScreen();
  ~GtkScreen() override;
  GtkScreen(const GtkScreen&) = delete;
  GtkScreen& operator=(const GtkScreen&) = delete;

  int width() const override;
  int height() const override;
  // From the program's own pointer events while they tell where the pointer is; otherwise
  // asked of the display server (one round trip).
  platform::Point pointer() const override;
  bool pointerTracked() const override { return known_; }
  void callAfterNextEvent(std::function<void()> fn) override;

 private:
  static void onEvent(GdkEvent* event, gpointer self);
  void watch(const GdkEvent* event);

  bool known_ = false;  // the last event says where the pointer is now
  platform::Point last_;
  std::vector<std::function<void()>> afterEvent_;
};

class GtkMessageBox : public platform::MessageBox {
 public:
  // parent answers the window the box belongs to now (may be null).
  explicit GtkMessageBox(std::function<Gtk::Window*()> parent) : parent_(std::move(parent)) {}
  void show(const std::string& text, const std::string& title, Icon icon) override;

 private:
  std::function<Gtk::Window*()> parent_;
};

class GtkShell : public platform::Shell {
 public:
  std::string findProgram(const std::string& name) const override;
  void startDetached(const std::vector<std::string>& argv) override;
  void endSession(SessionEnd how) override;
};

}  // namespace zelmora::gtk
