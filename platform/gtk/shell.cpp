// Starting programs and ending the session. Programs are started with an argument vector, never
// through a shell, so no text can turn into a command. The session goes through systemd-logind.

#include <gio/gio.h>
#include <glib.h>
#include <unistd.h>

#include "platform/gtk/glib-handles.h"
#include "platform/gtk/services.h"
#include "platform/posix/outer-environment.h"

namespace zelmora::gtk {
namespace {

constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

using ErrorPtr = GErrorPtr;

GDBusConnection* systemBus() {
  GError* raw = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &raw);
  ErrorPtr error(raw);
  if (error) g_debug("no system bus: %s", error->message);
  return bus;
}

void ignoreReply(GObject* source, GAsyncResult* result, gpointer) {
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
  ErrorPtr error(raw);
  if (reply) g_variant_unref(reply);
  if (error) g_debug("session request refused: %s", error->message);
}

void callManager(GDBusConnection* bus, const char* method, GVariant* args) {
  g_dbus_connection_call(bus, kLogin1, kManagerPath, kManager, method, args, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, ignoreReply, nullptr);
}

// Log off: terminate our own session; a process outside any session ends the user's sessions.
void onSessionPath(GObject*, GAsyncResult* result, gpointer data) {
  GObjectPtr<GDBusConnection> held(G_DBUS_CONNECTION(data));  // the call's own ref
  GDBusConnection* bus = held.get();
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(bus, result, &raw);
  ErrorPtr error(raw);
  if (reply) {
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    g_dbus_connection_call(bus, kLogin1, path, "org.freedesktop.login1.Session", "Terminate",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, ignoreReply,
                           nullptr);
    g_variant_unref(reply);
  } else {
    if (error) g_debug("no session of our own: %s", error->message);
    callManager(bus, "TerminateUser", g_variant_new("(u)", static_cast<guint32>(getuid())));
  }
}

}  // namespace

std::string GtkShell::findProgram(const std::string& name) const {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  GCharPtr found(g_find_program_in_path(name.c_str()));
  return found ? found.get() : "";
}

void GtkShell::startDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return;
  std::vector<gchar*> args;
  for (const auto& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
  args.push_back(nullptr);
  // The machine's own environment, not the one the portable folder's launcher set up for us.
  std::vector<std::string> environment;
  GStrvPtr own(g_get_environ());
  for (gchar** e = own.get(); e && *e; ++e) environment.emplace_back(*e);
  environment = posix::outerEnvironment(environment);
  std::vector<gchar*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  GError* raw = nullptr;
  // Without DO_NOT_REAP_CHILD GLib forks twice, so the program is nobody's zombie; setsid puts
  // it in a session of its own, so it outlives us and our terminal.
  g_spawn_async(
      nullptr, args.data(), envp.data(),
      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL |
                               G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
      [](gpointer) { setsid(); }, nullptr, nullptr, &raw);
  ErrorPtr error(raw);
  if (error) g_debug("could not start %s: %s", argv.front().c_str(), error->message);
}

void GtkShell::endSession(SessionEnd how) {
  GObjectPtr<GDBusConnection> held(systemBus());
  GDBusConnection* bus = held.get();
  if (!bus) return;
  switch (how) {
    case SessionEnd::PowerOff: callManager(bus, "PowerOff", g_variant_new("(b)", FALSE)); break;
    case SessionEnd::Restart: callManager(bus, "Reboot", g_variant_new("(b)", FALSE)); break;
    case SessionEnd::LogOff:
      g_dbus_connection_call(bus, kLogin1, kManagerPath, kManager, "GetSessionByPID",
                             g_variant_new("(u)", static_cast<guint32>(getpid())),
                             G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                             onSessionPath, g_object_ref(bus));
      break;
  }
}

}  // namespace zelmora::gtk
