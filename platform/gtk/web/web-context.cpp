#define G_LOG_DOMAIN "zelmora"

#include "platform/gtk/web/web-context.h"

#include <glibmm/main.h>
#include <gtkmm/filechooserdialog.h>

#include <glib/gstdio.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gtk/flash/flash.h"
#include "platform/gtk/web/gbk-files.h"
#include "platform/gtk/web/save-page.h"
#include "platform/gtk/web/start-timeline.h"
#include "platform/gtk/web/trial-run.h"
#include "platform/gtk/web/web-support.h"
#include "platform/posix/posix-files.h"
#include "webview/engine-memory.h"

namespace zelmora::gtk::web {
namespace {

constexpr const char kListenerKey[] = "zelmora-download-listener";
// Where the engine looks for its sandbox tools (compiled into the library).
constexpr const char kBubblewrap[] = "/usr/bin/bwrap";
constexpr const char kDbusProxy[] = "/usr/bin/xdg-dbus-proxy";
// The engine's web process as the system's engine names it, and as the program folder's copy
// does (relative to the folder, see webHelper).
constexpr const char kSystemHelper[] = WEBKIT_HELPER_DIR "/WebKitWebProcess";
constexpr const char kFolderHelper[] = "libexec/webkit2gtk-4.1/WebKitWebProcess";
// The loader every x86-64 program names; the sandbox shows it as the machine has it.
constexpr const char kLoader[] = "/lib64/ld-linux-x86-64.so.2";
// Set, with ZELMORA_WEB_SANDBOX=0, for the program started again after the engine failed to
// start a sandboxed web process: what failed.
constexpr const char kFellBack[] = "ZELMORA_WEB_SANDBOX_FAILED";

std::string_view env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The one question where a download goes that may be up: a page that starts more while it is
// up gets them cancelled. Not modal, so the program's menus stay in reach meanwhile.
struct DownloadQuestion {
  GObjectPtr<WebKitDownload> download;
  std::unique_ptr<Gtk::FileChooserDialog> dialog;
};
DownloadQuestion* asking = nullptr;

void onQuestionAnswered(int response) {
  std::unique_ptr<DownloadQuestion> question(std::exchange(asking, nullptr));
  if (!question) return;
  WebKitDownload* download = question->download.get();
  std::string path =
      response == Gtk::RESPONSE_ACCEPT ? std::string(question->dialog->get_filename()) : "";
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (path.empty()) {
    webkit_download_cancel(download);
  } else {
    downloadInto(download, path,
                 view ? GTK_WIDGET(view) : nullptr);  // the dialog asked about replacing
  }
  question->dialog->hide();
  // The dialog is inside its own response signal: it goes once that is over.
  Glib::signal_idle().connect_once([q = question.release()] { delete q; });
}

gboolean onDecideDestination(WebKitDownload* download, const gchar* suggested, gpointer) {
  if (webkit_download_get_destination(download)) return FALSE;  // set by the program
  if (asking) {
    g_debug("a download asked while another was asking: cancelled");
    webkit_download_cancel(download);
    return TRUE;
  }
  WebKitWebView* view = webkit_download_get_web_view(download);
  asking =
      new DownloadQuestion{GObjectPtr<WebKitDownload>(WEBKIT_DOWNLOAD(g_object_ref(download))),
                           makeSaveDialog(view ? GTK_WIDGET(view) : nullptr, "下载文件",
                                          suggestedFileName(suggested ? suggested : "", "", ""))};
  asking->dialog->set_modal(false);
  asking->dialog->signal_response().connect(&onQuestionAnswered);
  asking->dialog->show();
  return TRUE;  // answered when the user has chosen
}

// No download starts without the user choosing where it goes, nor without a user's action.
void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  WebKitWebView* view = webkit_download_get_web_view(download);
  bool programs = webkit_download_get_destination(download) != nullptr;
  if (view && request) {
    auto* listener =
        static_cast<DownloadListener*>(g_object_get_data(G_OBJECT(view), kListenerKey));
    if (listener && !listener->downloadStarted(webkit_uri_request_get_uri(request), programs)) {
      webkit_download_cancel(download);
      return;
    }
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(&onDecideDestination), nullptr);
}

struct MemorySettingsFree {
  void operator()(WebKitMemoryPressureSettings* s) const {
    webkit_memory_pressure_settings_free(s);
  }
};
using MemorySettingsPtr = std::unique_ptr<WebKitMemoryPressureSettings, MemorySettingsFree>;

std::uint64_t physicalMemoryMb() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) / (1024 * 1024 / static_cast<std::uint64_t>(size));
}

// A process is told to let go of caches well before its limit. The engine checks every poll
// interval, at a cost (memory-watch.h: some 6 ms a check and process, more than the rest of an
// idle tree takes in 30 s): rarely, since MemoryWatch ends a process past its limit; the
// engine's own end at the limit stays as a second line.
MemorySettingsPtr memoryLimits(unsigned limitMb) {
  MemorySettingsPtr settings(webkit_memory_pressure_settings_new());
  webkit_memory_pressure_settings_set_memory_limit(settings.get(), limitMb);
  // Each threshold must stay between its neighbours while it is set: from the top down.
  webkit_memory_pressure_settings_set_kill_threshold(settings.get(), 1.0);
  webkit_memory_pressure_settings_set_strict_threshold(settings.get(), 0.75);
  webkit_memory_pressure_settings_set_conservative_threshold(settings.get(), 0.5);
  webkit_memory_pressure_settings_set_poll_interval(settings.get(), 300.0);
  return settings;
}

// Where the engine's web process is, as the engine names it, and what of the program folder
// its sandbox must show for that name to work. The portable folder's copy of the engine names
// its helpers by a path relative to the working directory (the folder); the sandbox starts
// them in the same working directory, which exists inside it only as far as something of the
// folder is bound there. Bound read-only: the folder's libraries, helpers, plug-ins and data,
// never the tutorials beside them.
struct WebHelper {
  std::string path;
  std::vector<std::string> folderParts;
};

const WebHelper& webHelper() {
  static const WebHelper helper = [] {
    WebHelper h;
    GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
    GCharPtr folder(exe ? g_path_get_dirname(exe.get()) : nullptr);
    const std::string own = folder ? std::string(folder.get()) : std::string();
    if (!own.empty() &&
        g_file_test((own + "/" + kFolderHelper).c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
      h.path = std::string("./") + kFolderHelper;
      for (const char* part : {"lib", "libexec", "share", "etc"})
        if (g_file_test((own + "/" + part).c_str(), G_FILE_TEST_IS_DIR))
          h.folderParts.push_back(own + "/" + part);
    } else {
      h.path = kSystemHelper;
    }
    return h;
  }();
  return helper;
}

// Whether the engine's own process sandbox (bubblewrap) can run on this machine. The engine
// itself aborts the program when its D-Bus proxy cannot start inside the sandbox and gives up
// on every page when bubblewrap cannot make its namespaces, so both are tried here first:
// what can be told at once, then a trial run of bubblewrap, whose few milliseconds overlap the
// program's start when begun early (startSandboxCheck).
struct SandboxCheck {
  std::string refusal;            // told without a trial run
  std::unique_ptr<TrialRun> run;  // the trial, when nothing refused before it
};

// The trial asks of bubblewrap what the engine's own command line does (the namespaces, a new
// /proc and /dev, which a nested container may refuse while a plain bind of / passes) and
// whether the web process's file is found inside, from the working directory the engine's
// sandbox starts in, with the folder's parts bound as the engine will bind them. The loader's
// --verify reads the file's headers and runs nothing.
std::vector<std::string> trialCommand() {
  std::vector<std::string> argv;
  auto add = [&argv](std::initializer_list<std::string> words) {
    argv.insert(argv.end(), words.begin(), words.end());
  };
  add({kBubblewrap, "--die-with-parent"});
  add({"--unshare-pid", "--unshare-uts", "--unshare-net", "--unshare-ipc"});
  add({"--ro-bind", "/etc", "/etc", "--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp"});
  for (const char* system : {"/usr/lib", "/lib", "/lib64", "/usr/lib64"})
    add({"--ro-bind-try", system, system});
  for (const std::string& part : webHelper().folderParts) add({"--ro-bind", part, part});
  add({"--", kLoader, "--verify", webHelper().path});
  return argv;
}

SandboxCheck beginSandboxCheck() {
  if (env("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS") == "1")
    return {"turned off by WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", nullptr};
  if (env("ZELMORA_WEB_SANDBOX") == "0") {
    if (std::string_view failed = env(kFellBack); !failed.empty())
      return {"it failed to start a web process (" + std::string(failed) + ")", nullptr};
    return {"turned off by ZELMORA_WEB_SANDBOX=0", nullptr};
  }
  if (g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS)) return {};  // the engine asks flatpak
  if (!g_file_test(kBubblewrap, G_FILE_TEST_IS_EXECUTABLE))
    return {std::string(kBubblewrap) + " is not installed (Debian package bubblewrap)", nullptr};
  if (!g_file_test(kDbusProxy, G_FILE_TEST_IS_EXECUTABLE))
    return {std::string(kDbusProxy) + " is not installed (Debian package xdg-dbus-proxy)", nullptr};
  // The engine puts a proxy of the session bus into the sandbox, and aborts when the bus
  // does not answer the proxy, or when the proxy's socket, in the runtime folder, has a path
  // longer than a socket address holds.
  if (std::string_view bus = env("DBUS_SESSION_BUS_ADDRESS"); !bus.empty()) {
    std::string socket = std::string(g_get_user_runtime_dir()) + "/webkitgtk/a11y-proxy-XXXXXX";
    if (socket.size() >= sizeof(sockaddr_un::sun_path))
      return {"the runtime folder's path is too long for the engine's D-Bus proxy socket (" +
                  socket + ")",
              nullptr};
    GError* raw = nullptr;
    GObjectPtr<GIOStream> stream(
        g_dbus_address_get_stream_sync(std::string(bus).c_str(), nullptr, nullptr, &raw));
    if (!stream) {
      GErrorPtr error(raw);
      return {"the session bus does not answer (" + std::string(error->message) + ")", nullptr};
    }
  }
  // The trial needs nothing preloaded: the toolkit's preload for the engine's processes would
  // only slow it down.
  return {{}, std::make_unique<TrialRun>(trialCommand(), std::vector<std::string>{"LD_PRELOAD"})};
}

// Why the sandbox cannot run here; empty when it can.
std::string sandboxRefusal(SandboxCheck check) {
  if (!check.run) return check.refusal;
  const TrialRun::Answer& answer = check.run->answer();
  if (!answer.started) return "bubblewrap does not start: " + answer.why;
  if (!answer.succeeded) return "bubblewrap cannot make its namespaces here: " + answer.why;
  return {};
}

// What the engine says, as a fatal error, when it cannot start a sandboxed process or the
// D-Bus proxy of its sandbox (ProcessLauncher and its bubblewrap launcher).
constexpr std::string_view kSandboxFailures[] = {
    "readPIDFromPeer", "PID socket", "dbus-proxy", "dbus proxy", "bwrap", "seccomp", "memfd"};

bool sandboxFailure(const GLogField* fields, gsize count, std::string& message) {
  for (gsize i = 0; i < count; ++i) {
    if (std::string_view(fields[i].key) != "MESSAGE" || !fields[i].value) continue;
    message = fields[i].length < 0 ? std::string(static_cast<const char*>(fields[i].value))
                                   : std::string(static_cast<const char*>(fields[i].value),
                                                 static_cast<std::size_t>(fields[i].length));
    for (std::string_view failure : kSandboxFailures)
      if (message.find(failure) != std::string::npos) return true;
  }
  return false;
}

// The program as it was started (its arguments from /proc, since main's are not at hand here)
// with the sandbox off and the reason given; returns only when that cannot be started.
void startAgainUnsandboxed(const std::string& why) {
  gchar* raw = nullptr;
  gsize size = 0;
  if (!g_file_get_contents("/proc/self/cmdline", &raw, &size, nullptr)) return;
  GCharPtr cmdline(raw);
  std::vector<char*> argv;
  for (gsize at = 0; at < size; at += std::strlen(raw + at) + 1) argv.push_back(raw + at);
  if (argv.empty()) return;
  argv.push_back(nullptr);
  // By its own name, which the process keeps (through /proc/self/exe it would be "exe").
  GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
  if (!exe) return;
  setenv("ZELMORA_WEB_SANDBOX", "0", 1);
  setenv(kFellBack, why.c_str(), 1);
  std::fflush(nullptr);
  execv(exe.get(), argv.data());
}

// The engine ends the whole program (a fatal error) when a sandboxed web process or the
// sandbox's D-Bus proxy does not start, which a trial run cannot always foresee (a seccomp
// filter, a proxy the machine's libraries break). Rather than end, the program starts again
// on its start page with the sandbox off, once, saying why in the debug log.
GLogWriterOutput onLogWritten(GLogLevelFlags level, const GLogField* fields, gsize count,
                              gpointer) {
  std::string message;
  if ((level & G_LOG_LEVEL_ERROR) && sandboxFailure(fields, count, message)) {
    // Nothing is logged here (a writer must not log): the program started again says why.
    startAgainUnsandboxed(message);
  }
  return g_log_writer_default(level, fields, count, nullptr);
}

void fallBackWhenTheSandboxFails() {
  static bool installed = false;
  if (std::exchange(installed, true)) return;
  g_log_set_writer_func(&onLogWritten, nullptr, nullptr);
}

// The check begun at the program's start, until the first context takes it.
std::optional<SandboxCheck>& earlyCheck() {
  static std::optional<SandboxCheck> check;
  return check;
}

SandboxCheck takeSandboxCheck() {
  std::optional<SandboxCheck>& early = earlyCheck();
  if (!early) return beginSandboxCheck();
  SandboxCheck check = std::move(*early);
  early.reset();
  return check;
}

unsigned processMemoryLimitMb() {
  return webview::memoryLimitMb(env("ZELMORA_WEB_MEMORY_LIMIT_MB"), physicalMemoryMb());
}

GObjectPtr<WebKitWebContext> makeContext(unsigned limitMb) {
  MemorySettingsPtr limits = memoryLimits(limitMb);
  // Applies to the network processes started after it, so before the context has any.
  webkit_website_data_manager_set_memory_pressure_settings(limits.get());
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new_ephemeral());
  GObjectPtr<WebKitWebContext> context(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data.get(),
                                      "memory-pressure-settings", limits.get(), nullptr)));
  // A local page's own loads of names written on Windows (platform/gtk/web/page-names.cpp),
  // told the program folder: a tutorial's pages may name each other anywhere in it.
  const std::string program = posix::PosixFiles().programDirectory();
  webkit_web_context_set_web_extensions_directory(context.get(),
                                                  (program + "/libexec/web-extensions").c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context.get(), g_variant_new_string(program.c_str()));
  std::string refusal = sandboxRefusal(takeSandboxCheck());
  if (refusal.empty()) {
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    for (const std::string& part : webHelper().folderParts)
      webkit_web_context_add_path_to_sandbox(context.get(), part.c_str(), TRUE);
    fallBackWhenTheSandboxFails();
    // So that the module sees the names the tutorial's pages ask for; the engine reads the
    // files themselves outside the sandbox, as before.
    if (!program.empty())
      webkit_web_context_add_path_to_sandbox(context.get(), program.c_str(), TRUE);
  } else {
    g_debug("web processes run without the engine's sandbox: %s", refusal.c_str());
  }
  g_debug("web and network processes end past %u MB; sandbox %s", limitMb,
          refusal.empty() ? "on" : "off");
  return context;
}

// The first of each load step and the first draw after the commit, for the start-up timeline.
gboolean onLoadChangedHook(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  static bool seen[4] = {};
  static const char* const kSteps[4] = {
      "first load started (request sent)", "first load redirected",
      "first load committed (response arrived)", "first load finished"};
  if (count < 2) return TRUE;
  const int event = g_value_get_enum(&values[1]);
  if (event < 0 || event > 3 || seen[event]) return TRUE;
  seen[event] = true;
  timeline::mark(kSteps[event]);
  return !seen[WEBKIT_LOAD_FINISHED];
}

gboolean onDrawHook(GSignalInvocationHint*, guint count, const GValue* values, gpointer committed) {
  // Before the commit the view draws only its background.
  if (!*static_cast<bool*>(committed)) return TRUE;
  if (count < 1 || !WEBKIT_IS_WEB_VIEW(g_value_get_object(&values[0]))) return TRUE;
  timeline::mark("first draw of the web view after the commit (page on screen)");
  return FALSE;
}

gboolean onCommittedHook(GSignalInvocationHint*, guint count, const GValue* values,
                         gpointer committed) {
  if (count < 2 || g_value_get_enum(&values[1]) != WEBKIT_LOAD_COMMITTED) return TRUE;
  *static_cast<bool*>(committed) = true;
  return FALSE;
}

void watchStartUp(WebKitWebContext* context) {
  if (!timeline::enabled()) return;
  static bool committed = false;
  g_signal_connect(
      context, "initialize-web-extensions",
      G_CALLBACK(+[](WebKitWebContext*, gpointer) { timeline::mark("web process spawning"); }),
      nullptr);
  // A class's signals exist once the class does; no view has been made yet.
  g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
  const guint loadChanged = g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(loadChanged, 0, &onLoadChangedHook, nullptr, nullptr);
  g_signal_add_emission_hook(loadChanged, 0, &onCommittedHook, &committed, nullptr);
  g_signal_add_emission_hook(g_signal_lookup("draw", GTK_TYPE_WIDGET), 0, &onDrawHook, &committed,
                             nullptr);
}

}  // namespace

std::string& webProcessPreload() {
  static std::string value;
  return value;
}

void preloadWebProcesses(std::string value) { webProcessPreload() = std::move(value); }

bool startSandboxCheck() {
  if (!earlyCheck()) earlyCheck() = beginSandboxCheck();
  // The engine's own switch starts the sandbox whatever the check says.
  return earlyCheck()->refusal.empty() || env("WEBKIT_FORCE_SANDBOX") == "1";
}

void setDownloadListener(WebKitWebView* view, DownloadListener* listener) {
  g_object_set_data(G_OBJECT(view), kListenerKey, listener);
}

SharedContext::SharedContext()
    : context_(makeContext(processMemoryLimitMb())), memoryWatch_(processMemoryLimitMb()) {
  std::string tag = languageTagFor(env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
  const gchar* languages[] = {tag.c_str(), nullptr};
  webkit_web_context_set_preferred_languages(context_.get(), languages);
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_WEB_BROWSER);
  downloadStarted_ =
      g_signal_connect(context_.get(), "download-started", G_CALLBACK(&onDownloadStarted), nullptr);
  flash::install(context_.get());
  serveGbkFiles(context_.get(), posix::PosixFiles().programDirectory());
  watchStartUp(context_.get());
}

SharedContext::~SharedContext() { g_signal_handler_disconnect(context_.get(), downloadStarted_); }

std::shared_ptr<SharedContext> SharedContext::instance() {
  static std::weak_ptr<SharedContext> shared;
  auto context = shared.lock();
  if (!context) {
    timeline::mark("web context: creating");
    context = std::make_shared<SharedContext>();
    timeline::mark("web context: created");
    // The engine's threads run by now. Replacing a variable that is set only swaps one pointer
    // in glibc's environment (the array stays, the old string is kept), so a thread reading the
    // environment meanwhile sees one value or the other.
    if (std::string& later = webProcessPreload(); !later.empty()) {
      if (std::getenv("LD_PRELOAD")) setenv("LD_PRELOAD", later.c_str(), 1);
      later.clear();
    }
    shared = context;
  }
  return context;
}

}  // namespace zelmora::gtk::web
