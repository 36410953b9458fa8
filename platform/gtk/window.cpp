// The top-level window: a Gtk::Window holding the Fixed its units are placed in.

#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <optional>

#include "platform/gtk/units.h"

namespace zelmora::gtk {
namespace {

// Keys outside the program's codes get a code no program key has.
constexpr unsigned kOtherKey = 0x01000000;

// The key code of platform/unit.h for a key the window raises.
unsigned windowKeyCode(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return platform::kKeyEnter;
    case GDK_KEY_Escape: return platform::kKeyEscape;
    case GDK_KEY_BackSpace: return platform::kKeyBackspace;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return platform::kKeyLeft;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return platform::kKeyRight;
    case GDK_KEY_F5: return platform::kKeyF5;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add: return platform::kKeyPlus;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
    case GDK_KEY_KP_Subtract: return platform::kKeyMinus;
    case GDK_KEY_KP_0:
    case GDK_KEY_KP_Insert: return '0';
    default: break;
  }
  const guint upper = gdk_keyval_to_upper(keyval);
  if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9')) return upper;
  return kOtherKey | keyval;
}

// Alt+Left and Alt+Right never come back from a web view (WebKit counts every arrow key as
// taken), so the window sees them before the focused unit; no text field uses them.
bool beforeFocus(unsigned code, unsigned modifiers) {
  return modifiers == platform::kAlt && (code == platform::kKeyLeft || code == platform::kKeyRight);
}

class WindowUnit : public platform::Window, public FixedHolder, public WindowHolder {
 public:
  explicit WindowUnit(const platform::WindowDesign& design)
      : window_(std::make_unique<Gtk::Window>()),
        rect_(design.rect),
        resizable_(design.resizable),
        title_(design.title) {
    window_->set_name(design.name);
    window_->set_title(title_);
    window_->set_decorated(!design.borderless);
    window_->set_resizable(design.resizable);
    if (design.white) window_->get_style_context()->add_class("zelmora-white");
    if (design.owner) {
      if (Gtk::Window* owner = gtkWindowOf(*design.owner)) {
        // A dialog of the full-screen window: the window manager keeps it above that window
        // rather than letting the first click on the list bury it, with no task bar to get it
        // back.
        window_->set_transient_for(*owner);
        window_->set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
        window_->set_skip_taskbar_hint(true);
      }
    }
    fixed_ = Gtk::make_managed<UnitFixed>();
    window_->add(*fixed_);
    fixed_->show();
    place();

    connections_.push_back(window_->signal_delete_event().connect(
        [this](GdkEventAny*) {
          // GTK would destroy the window under us; a close that is not refused hides it.
          if (!closeRequest.raise()) setVisible(false);
          return true;
        },
        false));
    if (design.owner) {
      // Escape that no control took is a close request, as in GTK's own dialogs.
      connections_.push_back(window_->signal_key_press_event().connect(
          [this](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_Escape) return false;
            if (!closeRequest.raise()) setVisible(false);
            return true;
          },
          true));
    }
    connections_.push_back(window_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
          const unsigned code = windowKeyCode(event->keyval);
          const unsigned modifiers = modifiersOf(event->state);
          return beforeFocus(code, modifiers) && keyDown.raise(code, modifiers);
        },
        false));
    // After the focused unit: only what it left.
    connections_.push_back(window_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
          const unsigned code = windowKeyCode(event->keyval);
          const unsigned modifiers = modifiersOf(event->state);
          return !beforeFocus(code, modifiers) && keyDown.raise(code, modifiers);
        },
        true));
    connections_.push_back(window_->signal_configure_event().connect(
        [this](GdkEventConfigure* event) {
          onConfigure(event->width, event->height);
          return false;
        },
        false));
  }

  ~WindowUnit() override {
    for (auto& connection : connections_) connection.disconnect();
    window_->hide();
    retire(std::move(window_));
  }

  platform::Rect rect() const override { return rect_; }

  void move(const platform::Move& m) override {
    const platform::Rect r = platform::applyMove(rect_, m);
    if (r == rect_) return;
    const bool resized = r.width != rect_.width || r.height != rect_.height;
    rect_ = r;
    place();
    if (resized) sizeChanged.raise();
  }

  bool visible() const override { return visible_; }

  void setVisible(bool visible) override {
    if (visible == visible_) return;
    visible_ = visible;
    if (!visible) {
      window_->hide();
      return;
    }
    if (!created_) {
      created_ = true;
      // The created handler runs before the window maps, as on Windows, so its first move
      // sets the size the window maps with.
      created.raise();
      if (!visible_) return;
    }
    // Shown means in sight: a window minimized before it was hidden comes back restored, or a
    // desktop without a task bar would have no way to bring it back.
    window_->deiconify();
    window_->present();
    // A window shown again goes back where the program put it, not where the manager likes.
    if (!fullscreen_) window_->move(rect_.left, rect_.top);
  }

  bool enabled() const override { return enabled_; }

  void setEnabled(bool enabled) override {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    fixed_->set_sensitive(enabled);
  }

  std::string title() const override { return title_; }

  void setTitle(const std::string& title) override {
    if (title == title_) return;
    title_ = title;
    window_->set_title(title_);
  }

  void minimize() override { window_->iconify(); }

  bool keepAbove() const override { return keepAbove_; }

  void setKeepAbove(bool above) override {
    keepAbove_ = above;
    window_->set_keep_above(above);
  }

  bool canKeepAbove() const override { return desktopKeepsAbove(); }

  UnitFixed& fixed() override { return *fixed_; }
  Gtk::Window& gtkWindow() override { return *window_; }

 private:
  void place() {
    const int width = std::max(rect_.width, 1);
    const int height = std::max(rect_.height, 1);
    const platform::Rect screen = monitorGeometry();
    const bool coversScreen = rect_.left == screen.left && rect_.top == screen.top &&
                              rect_.width == screen.width && rect_.height == screen.height;
    if (coversScreen && displayForbidsPlacing()) {
      window_->resize(width, height);
      window_->fullscreen();
      fullscreen_ = true;
      return;
    }
    if (fullscreen_) {
      window_->unfullscreen();
      fullscreen_ = false;
    }
    // A window that cannot be resized takes the size its content asks for.
    if (!resizable_) fixed_->set_size_request(width, height);
    window_->move(rect_.left, rect_.top);
    if (window_->get_mapped()) {
      pendingSize_ = {width, height};
      staleConfigures_ = 0;
    }
    window_->resize(width, height);
  }

  void onConfigure(int width, int height) {
    if (pendingSize_) {
      // A configure queued before our own request describes an older size; one more after it
      // means the window manager chose another size than ours, and that one counts.
      const bool ours = pendingSize_->first == width && pendingSize_->second == height;
      if (ours || ++staleConfigures_ > 1) {
        pendingSize_.reset();
        staleConfigures_ = 0;
      }
      if (ours || pendingSize_) return;
    }
    if (width == rect_.width && height == rect_.height) return;
    rect_.width = width;
    rect_.height = height;
    sizeChanged.raise();
  }

  std::unique_ptr<Gtk::Window> window_;
  UnitFixed* fixed_ = nullptr;
  platform::Rect rect_;
  bool resizable_;
  std::string title_;
  bool visible_ = false;
  bool enabled_ = true;
  bool created_ = false;
  bool keepAbove_ = false;
  bool fullscreen_ = false;
  std::optional<std::pair<int, int>> pendingSize_;
  int staleConfigures_ = 0;
  std::vector<sigc::connection> connections_;
};

}  // namespace

std::unique_ptr<platform::Window> makeWindow(const platform::WindowDesign& design) {
  return std::make_unique<WindowUnit>(design);
}

UnitFixed& fixedOf(platform::Container& container) {
  return dynamic_cast<FixedHolder&>(container).fixed();
}

Gtk::Window* gtkWindowOf(platform::Window& window) {
  auto* holder = dynamic_cast<WindowHolder*>(&window);
  return holder ? &holder->gtkWindow() : nullptr;
}

}  // namespace zelmora::gtk
