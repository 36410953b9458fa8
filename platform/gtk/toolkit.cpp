// The GTK toolkit: makes every kind of unit, gives the services and runs the main loop.

#include "platform/gtk/toolkit.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>
#include <link.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gtk/engine-preload.h"
#include "platform/gtk/flash/flash.h"
#include "platform/gtk/media/create-media-player.h"
#include "platform/gtk/pictures.h"
#include "platform/gtk/services.h"
#include "platform/gtk/style.h"
#include "platform/gtk/tray.h"
#include "platform/gtk/units.h"
#include "platform/gtk/web/create-web-view.h"
#include "platform/gtk/web/early-llvm.h"
#include "platform/gtk/web/start-timeline.h"
#include "platform/gtk/web/web-context.h"
#include "platform/posix/iconv-codec.h"
#include "platform/posix/outer-environment.h"
#include "platform/posix/posix-files.h"

namespace zelmora::gtk {
namespace {

// The window a message box belongs to: the active one, else the first one shown.
Gtk::Window* currentWindow() {
  Gtk::Window* shown = nullptr;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->get_window_type() != Gtk::WINDOW_TOPLEVEL || !window->get_visible()) continue;
    if (window->is_active()) return window;
    if (!shown) shown = window;
  }
  return shown;
}

class GtkToolkit : public platform::Toolkit {
 public:
  GtkToolkit() : messageBox_(currentWindow) {}

  ~GtkToolkit() override {
    tray_.remove();
    buryRetired();
  }

  std::unique_ptr<platform::Window> createWindow(const platform::WindowDesign& design) override {
    if (!windows_++) timeline::mark("units: building the main window");
    return makeWindow(design);
  }
  std::unique_ptr<platform::Panel> createPanel(platform::Container& parent,
                                               const platform::UnitDesign& design) override {
    styled();
    return makePanel(fixedOf(parent), design);
  }
  std::unique_ptr<platform::Button> createButton(platform::Container& parent,
                                                 const platform::UnitDesign& design) override {
    styled();
    return makeButton(fixedOf(parent), design, false);
  }
  std::unique_ptr<platform::Button> createStyledButton(
      platform::Container& parent, const platform::UnitDesign& design) override {
    styled();
    return makeButton(fixedOf(parent), design, true);
  }
  std::unique_ptr<platform::ImageButton> createImageButton(
      platform::Container& parent, const platform::UnitDesign& design) override {
    styled();
    return makeImageButton(fixedOf(parent), design);
  }
  std::unique_ptr<platform::EditBox> createEditBox(platform::Container& parent,
                                                   const platform::UnitDesign& design) override {
    styled();
    return makeEditBox(fixedOf(parent), design);
  }
  std::unique_ptr<platform::TransparentLabel> createTransparentLabel(
      platform::Container& parent, const platform::UnitDesign& design) override {
    styled();
    return makeTransparentLabel(fixedOf(parent), design);
  }
  std::unique_ptr<platform::Label> createLabel(platform::Container& parent,
                                               const platform::UnitDesign& design) override {
    styled();
    return makeLabel(fixedOf(parent), design);
  }
  std::unique_ptr<platform::ComboBox> createComboBox(platform::Container& parent,
                                                     const platform::UnitDesign& design) override {
    styled();
    return makeComboBox(fixedOf(parent), design);
  }
  std::unique_ptr<platform::DriveSelector> createDriveSelector(
      platform::Container& parent, const platform::UnitDesign& design) override {
    styled();
    return makeDriveSelector(fixedOf(parent), design);
  }
  std::unique_ptr<platform::RadioButton> createRadioButton(
      platform::Container& parent, const platform::UnitDesign& design) override {
    styled();
    return makeRadioButton(fixedOf(parent), design);
  }
  std::unique_ptr<platform::ReportList> createReportList(
      platform::Container& parent, const platform::UnitDesign& design,
      const std::vector<platform::ReportColumn>& columns) override {
    styled();
    return makeReportList(fixedOf(parent), design, columns);
  }
  std::unique_ptr<platform::WebView> createWebView(platform::Container& parent,
                                                   const platform::UnitDesign& design) override {
    UnitFixed& fixed = fixedOf(parent);
    timeline::mark("web view: creating");
    auto view = gtk::createWebView(fixed, design);
    fixed.adoptChildren();
    timeline::mark("web view: created");
    return view;
  }
  std::unique_ptr<platform::MediaPlayer> createMediaPlayer(
      platform::Container& parent, const platform::UnitDesign& design) override {
    styled();
    UnitFixed& fixed = fixedOf(parent);
    auto player = gtk::createMediaPlayer(fixed, design);
    fixed.adoptChildren();
    return player;
  }

  std::unique_ptr<platform::Timer> createTimer() override { return makeTimer(); }
  std::unique_ptr<platform::FileDialog> createFileDialog(
      platform::Window& owner, const std::string& filter,
      const std::string& alternateFilter) override {
    styled();
    return makeFileDialog(owner, filter, alternateFilter);
  }
  std::unique_ptr<platform::Menu> createMenu(platform::Window& owner,
                                             const platform::MenuDesign& design) override {
    styled();
    return makeMenu(owner, design);
  }

  platform::Screen& screen() override { return screen_; }
  platform::Tray& tray() override { return tray_; }
  platform::MessageBox& messageBox() override { return messageBox_; }
  platform::Files& files() override { return files_; }
  platform::Codec& codec() override { return codec_; }
  platform::Shell& shell() override { return shell_; }

  int run() override {
    styled();
    if (quitting_) return code_;
    loop_ = Glib::MainLoop::create();
    timeline::mark("main loop running");
    loop_->run();
    loop_.reset();
    return code_;
  }

  void quit(int code) override {
    code_ = code;
    quitting_ = true;
    // Asked from inside a dialog's own loop (a message box, a file dialog), the main loop
    // would end only once the user closed the dialog. Every file write finishes within the
    // handler that makes it, so between two handlers nothing is half written: end here.
    if (g_main_depth() > 1) {
      std::fflush(nullptr);
      _exit(code);
    }
    if (loop_) loop_->quit();
  }

 private:
  // The style sheet goes on with the first unit that is neither the window nor a web view:
  // the start page's load, asked for as soon as the main view exists, then does not wait
  // for it. Nothing is measured or drawn before, and a style provider applies to the units
  // made before it as to those after.
  void styled() {
    if (styled_) return;
    styled_ = true;
    applyStyle(files_.programDirectory());
    timeline::mark("style sheet applied");
  }

  GtkScreen screen_;
  GtkTray tray_;
  GtkMessageBox messageBox_;
  posix::PosixFiles files_;
  posix::IconvCodec codec_;
  GtkShell shell_;
  Glib::RefPtr<Glib::MainLoop> loop_;
  int code_ = 0;
  bool quitting_ = false;
  int windows_ = 0;
  bool styled_ = false;
};

// Where this process loaded a library whose file name begins with prefix; empty when none.
std::string loadedPath(const char* prefix) {
  struct Search {
    const char* prefix;
    std::string found;
  } search{prefix, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        const char* name = info->dlpi_name;
        const char* base = name ? std::strrchr(name, '/') : nullptr;
        if (!base || std::strncmp(base + 1, s->prefix, std::strlen(s->prefix)) != 0) return 0;
        s->found = name;
        return 1;
      },
      &search);
  return search.found;
}

// The engine's processes link slowly (engine-preload.h); the program's own link names the voice
// first for the same reason (CMakeLists.txt).
std::string enginePreload(bool sandboxed) {
  const std::string engine = loadedPath("libwebkit2gtk-4.1.so");
  const std::size_t slash = engine.rfind('/');
  return gtk::enginePreload(loadedPath("libflite_cmu_time_awb.so"),
                            slash == std::string::npos ? "" : engine.substr(0, slash), sandboxed);
}

std::string mesaLlvm() {
  const std::string engine = loadedPath("libwebkit2gtk-4.1.so");
  const std::size_t slash = engine.rfind('/');
  return slash == std::string::npos ? std::string() : gtk::mesaLlvm(engine.substr(0, slash));
}

gboolean onMapHook(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 1 || !GTK_IS_WINDOW(g_value_get_object(&values[0]))) return TRUE;
  timeline::mark("first window mapped");
  return FALSE;
}

}  // namespace

std::unique_ptr<platform::Toolkit> createToolkit(const char* programName) {
  // The first thing main() does: what lies before is the dynamic linker's.
  timeline::mark("main() entered");
  // The program keeps no settings, and GLib's default backend (dconf) makes files in the home
  // folder even when only read; an explicit choice in the environment is left alone.
  posix::setOwnDefault("GSETTINGS_BACKEND", "memory");
  // The web views draw without hardware acceleration (the policy is NEVER), yet WebKit would
  // still probe a GL display for its DMA-BUF renderer when the web context is made: ~100 ms and
  // libLLVM's 40 MB, for nothing. Set before any thread starts, so the web processes inherit it.
  posix::setOwnDefault("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  if (const char* threads = flash::llvmpipeThreads())
    posix::setOwnDefault("LP_NUM_THREADS", threads);
  // Its trial run of bubblewrap overlaps GTK's start and the main window's making.
  const bool sandboxed = web::startSandboxCheck();
  // Only the engine's processes inherit it: the programs the viewer starts get the machine's
  // environment back (posix::outerEnvironment). The network process, spawned with the web
  // context, gets the voice alone: it opens no EGL display, and LLVM's relocations would cost
  // it 12 MB; the web processes get LLVM once it exists.
  std::string voice = loadedPath("libflite_cmu_time_awb.so");
  if (!gtk::preloadable(voice)) voice.clear();  // the program folder's own: its link names it first
  if (!voice.empty()) posix::setOwnDefault("LD_PRELOAD", voice.c_str());
  if (const char* set = std::getenv("LD_PRELOAD"); set && set == voice) {
    if (std::string preload = enginePreload(sandboxed); preload != voice)
      web::preloadWebProcesses(preload);
  }
  // Sandboxed, the web processes load Mesa's LLVM themselves, ahead of their EGL display.
  if (sandboxed) {
    if (std::string llvm = mesaLlvm(); !llvm.empty())
      posix::setOwnDefault(web::kEarlyLlvmVariable, llvm.c_str());
  }
  // The program takes no arguments, so GTK is given none: --display, --class, --name or
  // --gtk-debug on the command line change nothing.
  std::string name = programName && *programName ? programName : "zelmora";
  char* arguments[] = {name.data(), nullptr};
  int argc = 1;
  char** argv = arguments;
  timeline::mark("toolkit: GTK starting");
  gtk_init(&argc, &argv);
  Gtk::Main::init_gtkmm_internals();
  timeline::mark("toolkit: GTK started");
  if (timeline::enabled())
    g_signal_add_emission_hook(g_signal_lookup("map-event", GTK_TYPE_WIDGET), 0, &onMapHook,
                               nullptr, nullptr);
  // The program remembers nothing between runs: no list of recent files from the file dialogs.
  if (auto settings = Gtk::Settings::get_default()) {
    settings->property_gtk_recent_files_enabled() = false;
  }
  Gtk::Window::set_default_icon(renderPicture(platform::Picture::ProductMark, 48));
  return std::make_unique<GtkToolkit>();
}

}  // namespace zelmora::gtk
