// Puts the program's two web views into a window and drives them from stdin, one command a
// line; events and answers go to stdout, one a line. Addresses travel as hex of their bytes so
// that any text (spaces, backslashes, line breaks) gets through unchanged.
//
//   nav <view> <hex>           navigate
//   navlong <view> <bytes>     navigate to "http://127.0.0.1/" followed by that many 'a'
//   cmd <view> back|forward|home|refresh|stop|saveas
//   addr <view>                -> "addr <view> <hex of currentAddress()>" (see addressField)
//   title <view>               -> "title <view> <hex of the page title>"
//   move <view> <l> <t> <w> <h>  (a '-' keeps that value)
//   show <view> | hide <view> | enable <view> | disable <view>
//   geom <view>                -> "geom <view> <x> <y> <w> <h> <mapped> <allocations> <sensitive>"
//   onafter <view> <command>   runs the command inside the view's next afterNavigation
//   quit
// <view> is "main" (超文本浏览框1) or "fav" (收藏夹浏览框). Events:
//   "after <view> <hex of currentAddress()>" for each afterNavigation.

#include <gtkmm.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/gtk/web/create-web-view.h"

namespace {

using zelmora::platform::BrowserCommand;
using zelmora::platform::Move;
using zelmora::platform::WebView;

std::string toHex(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

void say(const std::string& line) { std::cout << line << std::endl; }

// An address as hex; one longer than 4 KB as the hex of its first 1 KB and its length, so a
// 50 MB address does not become a 100 MB line.
std::string addressField(const std::string& address) {
  if (address.size() <= 4096) return toHex(address);
  return toHex(address.substr(0, 1024)) + " " + std::to_string(address.size());
}

struct Slot {
  std::unique_ptr<WebView> view;
  GtkWidget* widget = nullptr;
  int allocations = 0;
  std::string onAfter;  // a command to run in the next afterNavigation
};

class Driver {
 public:
  Driver() {
    window_.set_title("web view driver");
    window_.set_default_size(1000, 700);
    window_.move(0, 0);
    window_.add(fixed_);
    add("main", "超文本浏览框1", {0, 0, 700, 700});
    add("fav", "收藏夹浏览框", {700, 0, 300, 700});
    window_.show_all();
    input_ = Glib::IOChannel::create_from_fd(0);
    Glib::signal_io().connect(sigc::mem_fun(*this, &Driver::onInput), input_,
                              Glib::IO_IN | Glib::IO_HUP | Glib::IO_ERR);
  }

  Gtk::Window& window() { return window_; }

 private:
  void add(const std::string& key, const std::string& name, zelmora::platform::Rect rect) {
    zelmora::platform::UnitDesign design;
    design.name = name;
    design.rect = rect;
    Slot& slot = slots_[key];
    slot.view = zelmora::gtk::createWebView(fixed_, design);
    // The view lies in a holder of its own (an overlay) placed in the Fixed.
    for (Gtk::Widget* child : fixed_.get_children()) {
      GtkWidget* widget = child->gobj();
      if (GTK_IS_BIN(widget) && gtk_bin_get_child(GTK_BIN(widget)))
        widget = gtk_bin_get_child(GTK_BIN(widget));
      if (gtk_widget_get_name(widget) == name) slot.widget = widget;
    }
    slot.view->afterNavigation.bind([this, key] {
      Slot& s = slots_[key];
      say("after " + key + " " + addressField(s.view->currentAddress()));
      if (!s.onAfter.empty()) {
        std::string command = std::move(s.onAfter);
        s.onAfter.clear();
        handle(command);
      }
    });
    g_signal_connect(slot.widget, "size-allocate",
                     G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer data) {
                       ++static_cast<Slot*>(data)->allocations;
                     }),
                     &slot);
  }

  bool onInput(Glib::IOCondition condition) {
    if (condition & (Glib::IO_HUP | Glib::IO_ERR)) {
      if (!(condition & Glib::IO_IN)) {
        quit();
        return false;
      }
    }
    Glib::ustring line;
    Glib::IOStatus status = input_->read_line(line);
    if (status == Glib::IO_STATUS_EOF) {
      quit();
      return false;
    }
    std::string text = line.raw();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    handle(text);
    return true;
  }

  void quit() {
    slots_.clear();
    window_.hide();
    if (auto app = Gio::Application::get_default()) app->quit();
  }

  void handle(const std::string& line) {
    std::istringstream in(line);
    std::string verb, key;
    in >> verb;
    if (verb == "quit") {
      quit();
      return;
    }
    in >> key;
    auto found = slots_.find(key);
    if (found == slots_.end()) {
      say("error unknown view " + key);
      return;
    }
    Slot& slot = found->second;
    WebView& view = *slot.view;
    if (verb == "nav") {
      std::string hex;
      in >> hex;
      view.navigate(fromHex(hex));
    } else if (verb == "navlong") {
      std::size_t bytes = 0;
      in >> bytes;
      view.navigate("http://127.0.0.1/" + std::string(bytes, 'a'));
    } else if (verb == "cmd") {
      static const std::map<std::string, BrowserCommand> commands = {
          {"back", BrowserCommand::Back}, {"forward", BrowserCommand::Forward},
          {"home", BrowserCommand::Home}, {"refresh", BrowserCommand::Refresh},
          {"stop", BrowserCommand::Stop}, {"saveas", BrowserCommand::SaveAs}};
      std::string name;
      in >> name;
      auto command = commands.find(name);
      if (command == commands.end()) {
        say("error unknown command " + name);
        return;
      }
      view.command(command->second);
      say("done cmd " + key + " " + name);
    } else if (verb == "onafter") {
      std::string rest;
      std::getline(in >> std::ws, rest);
      slot.onAfter = rest;
    } else if (verb == "addr") {
      say("addr " + key + " " + addressField(view.currentAddress()));
    } else if (verb == "title") {
      const gchar* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(slot.widget));
      say("title " + key + " " + toHex(title ? title : ""));
    } else if (verb == "move") {
      Move m;
      for (std::optional<int>* field : {&m.left, &m.top, &m.width, &m.height}) {
        std::string value;
        in >> value;
        if (value != "-" && !value.empty()) *field = std::stoi(value);
      }
      view.move(m);
    } else if (verb == "show" || verb == "hide") {
      view.setVisible(verb == "show");
    } else if (verb == "enable" || verb == "disable") {
      view.setEnabled(verb == "enable");
    } else if (verb == "geom") {
      GtkAllocation a;
      gtk_widget_get_allocation(slot.widget, &a);
      std::ostringstream out;
      out << "geom " << key << ' ' << a.x << ' ' << a.y << ' ' << a.width << ' ' << a.height << ' '
          << (gtk_widget_get_mapped(slot.widget) ? 1 : 0) << ' ' << slot.allocations << ' '
          << (gtk_widget_is_sensitive(slot.widget) ? 1 : 0);
      say(out.str());
    } else {
      say("error unknown verb " + verb);
    }
  }

  Gtk::Window window_;
  Gtk::Fixed fixed_;
  std::map<std::string, Slot> slots_;
  Glib::RefPtr<Glib::IOChannel> input_;
};

}  // namespace

int main(int argc, char** argv) {
  auto app = Gtk::Application::create(argc, argv, "org.zelmora.WebViewDriver",
                                      Gio::APPLICATION_NON_UNIQUE);
  std::unique_ptr<Driver> driver;
  app->signal_startup().connect([&] {
    driver = std::make_unique<Driver>();
    app->add_window(driver->window());
    say("ready");
  });
  app->signal_activate().connect([] {});
  int status = app->run();
  driver.reset();
  return status;
}
