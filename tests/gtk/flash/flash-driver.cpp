// One borderless window at the top-left corner holding one web view, wired to the Flash piece
// the way the program's web view is. Commands come one a line on stdin:
//   navigate URI | back | forward | reload | stop | address | eval BODY | quit
// and it reports on stdout: "address URI" after each committed load, "finished URI",
// "title TEXT", "terminated REASON", "result JSON" (or "result error TEXT") per eval.
#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/gtk/flash/flash-internal.h"
#include "platform/gtk/flash/flash.h"

namespace flash = zelmora::gtk::flash;

namespace {

// Set once in main before any signal or command can use it. The window's container holds the
// widget, so this pointer is good only while that window lives.
WebKitWebView* theView = nullptr;

// Gives the address a user would expect to see: for a player page the SWF it plays, otherwise the
// view's own URI, and an empty string before anything was loaded.
std::string currentAddress() {
  const char* uri = webkit_web_view_get_uri(theView);
  if (!uri) return {};
  std::string swf = flash::swfAddressOf(uri);
  return swf.empty() ? uri : swf;
}

// std::endl flushes each line, so a test reading through a pipe gets it at once and not when a
// buffer fills.
void say(const std::string& line) { std::cout << line << std::endl; }

// Takes the address as a user would type it. The Flash piece is told that address first, before
// the load starts; an SWF is then swapped for its player page, which currentAddress turns back
// when reporting.
void navigate(const std::string& uri) {
  flash::noteUserNavigation(uri);
  std::string target = flash::isSwfAddress(uri) ? flash::playerPageFor(uri) : uri;
  webkit_web_view_load_uri(theView, target.c_str());
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  // At commit the view's URI is already that of the new page, so the address reported here belongs
  // to the load that is under way.
  if (event == WEBKIT_LOAD_COMMITTED) say("address " + currentAddress());
  if (event == WEBKIT_LOAD_FINISHED) say("finished " + currentAddress());
}

// New windows open in the same view, as in the program (a movie in its player page).
GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  if (flash::takeNewWindow(view, action)) return nullptr;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || !*uri) return nullptr;
  std::string target = flash::isSwfAddress(uri) ? flash::playerPageFor(uri) : uri;
  webkit_web_view_load_uri(view, target.c_str());
  return nullptr;
}

void onTitle(GObject*, GParamSpec*, gpointer) {
  // The title may be null, and building a std::string from null is undefined, hence the fallback
  // to an empty text.
  const char* title = webkit_web_view_get_title(theView);
  say(std::string("title ") + (title ? title : ""));
}

void onTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  say("terminated " + std::to_string(static_cast<int>(reason)));
}

// Completes the call started by the eval command. It runs later from the main loop, so lines for
// other commands or loads may be printed between an eval and its result.
void onEvaluated(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  // A null value means the script threw or could not run; the reason is in error, which this
  // function must free.
  if (!value) {
    say(std::string("result error ") + (error ? error->message : ""));
    g_clear_error(&error);
    return;
  }
  // A value that has no JSON form gives null here and is printed as the word null; g_free accepts
  // that null as well.
  char* json = jsc_value_to_json(value, 0);
  say(std::string("result ") + (json ? json : "null"));
  g_free(json);
  g_object_unref(value);
}

bool onCommand(Glib::IOCondition condition, Glib::RefPtr<Glib::IOChannel> channel,
               Gtk::Window* window) {
  if (condition & (Glib::IO_HUP | Glib::IO_ERR)) {
    window->hide();
    return false;
  }
  Glib::ustring line;
  if (channel->read_line(line) != Glib::IO_STATUS_NORMAL) {
    window->hide();
    return false;
  }
  std::string text = line.raw();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.rfind("navigate ", 0) == 0) {
    navigate(text.substr(9));
  } else if (text == "back") {
    webkit_web_view_go_back(theView);
  } else if (text == "forward") {
    webkit_web_view_go_forward(theView);
  } else if (text == "reload") {
    webkit_web_view_reload(theView);
  } else if (text == "stop") {
    // As the program's 停止 does: the movie's download is the broker's, not the page's load.
    flash::userStopped(theView);
    webkit_web_view_stop_loading(theView);
  } else if (text == "address") {
    say("address " + currentAddress());
  } else if (text.rfind("eval ", 0) == 0) {
    // The text is the body of an async function: "return …", and it may await.
    std::string body = text.substr(5);
    webkit_web_view_call_async_javascript_function(theView, body.c_str(), -1, nullptr, nullptr,
                                                   nullptr, nullptr, onEvaluated, nullptr);
  } else if (text == "quit") {
    window->hide();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string resources;
  std::string start;
  int width = 0, height = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--resources" && i + 1 < argc) {
      resources = argv[++i];
    } else if (a == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    } else {
      start = a;
    }
  }
  // As the program does before any thread starts.
  if (const char* threads = flash::llvmpipeThreads()) g_setenv("LP_NUM_THREADS", threads, FALSE);
  auto app = Gtk::Application::create("org.zelmora.FlashDriver", Gio::APPLICATION_NON_UNIQUE);
  app->register_application();
  Gtk::Window window;
  window.set_decorated(false);
  window.set_title("flash-driver");
  auto screen = Gdk::Screen::get_default();
  if (width <= 0 || height <= 0) {
    width = screen->get_width();
    height = screen->get_height();
  }
  window.move(0, 0);
  window.set_default_size(width, height);

  WebKitWebContext* context = webkit_web_context_get_default();
  // Under LANG=C the engine's Intl has no valid locale and Ruffle stops on it.
  const char* languages[] = {"en-US", nullptr};
  webkit_web_context_set_preferred_languages(context, languages);
  if (resources.empty()) {
    flash::install(context);
  } else {
    flash::installFrom(context, resources);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  flash::addToPage(content);
  theView = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
  g_object_unref(content);
  flash::configureView(theView);
  // Page errors land in the test's log.
  WebKitSettings* settings = webkit_web_view_get_settings(theView);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  g_signal_connect(theView, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  g_signal_connect(theView, "notify::title", G_CALLBACK(onTitle), nullptr);
  g_signal_connect(theView, "create", G_CALLBACK(onCreate), nullptr);
  g_signal_connect(theView, "web-process-terminated", G_CALLBACK(onTerminated), nullptr);
  gtk_container_add(GTK_CONTAINER(window.gobj()), GTK_WIDGET(theView));
  window.show_all();

  auto in = Glib::IOChannel::create_from_fd(0);
  Glib::signal_io().connect(sigc::bind(sigc::ptr_fun(&onCommand), in, &window), in,
                            Glib::IO_IN | Glib::IO_HUP | Glib::IO_ERR);
  if (!start.empty()) navigate(start);
  return app->run(window);
}
