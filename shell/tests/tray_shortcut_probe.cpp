// Runs the real tray and the real global shortcut over an in-memory
// application: the main window is a set of flags, and every event, window
// operation and exit request is printed to standard output as one JSON line.
// Standard input takes lines that play the page and the window manager:
//   pause true|false      the "set_capture_paused" command
//   window <visible> <focused>   set the window's state (0 or 1 each)
//   state                 print the window's state
// System tests drive it from outside through D-Bus and X11.

#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/gtk/main_thread.h"
#include "shell/capture_pause.h"
#include "shell/tray_setup.h"

namespace quillane {
namespace {

std::mutex g_output_mutex;

void print(const Json& line) {
  std::lock_guard<std::mutex> guard(g_output_mutex);
  std::string text = line.dump();
  std::fprintf(stdout, "%s\n", text.c_str());
  std::fflush(stdout);
}

class ProbeWindow : public Window {
 public:
  std::string label() const override { return std::string(kMainWindowLabel); }
  bool show() override { return apply("show", [&] { visible_ = true; }); }
  bool hide() override { return apply("hide", [&] { visible_ = false, focused_ = false; }); }
  bool unminimize() override { return apply("unminimize", [] {}); }
  bool set_focus() override { return apply("set_focus", [&] { focused_ = true; }); }
  std::optional<bool> is_visible() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return visible_;
  }
  std::optional<bool> is_focused() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return focused_;
  }
  void set(bool visible, bool focused) {
    std::lock_guard<std::mutex> guard(mutex_);
    visible_ = visible;
    focused_ = focused;
  }
  Json state() {
    std::lock_guard<std::mutex> guard(mutex_);
    return Json{{"visible", visible_}, {"focused", focused_}};
  }

 private:
  template <class F>
  bool apply(const char* operation, F&& change) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      change();
    }
    print(Json{{"window", operation}});
    return true;
  }
  std::mutex mutex_;
  bool visible_ = true;
  bool focused_ = true;
};

class ProbeApp : public AppHandle {
 public:
  explicit ProbeApp(GMainLoop* loop) : loop_(loop) {}
  bool emit(std::string_view event, const Json& payload) override {
    print(Json{{"event", event}, {"payload", payload}});
    return true;
  }
  std::shared_ptr<Window> get_window(std::string_view label) override {
    return label == kMainWindowLabel ? window_ : nullptr;
  }
  void exit(int status) override {
    print(Json{{"exit", status}});
    status_ = status;
    g_main_loop_quit(loop_);
  }
  void dispatch(std::function<void()> task) override { post_to_main_thread(std::move(task)); }
  ProbeWindow& window() { return *window_; }
  int status() const { return status_; }

 private:
  GMainLoop* loop_;
  std::shared_ptr<ProbeWindow> window_ = std::make_shared<ProbeWindow>();
  int status_ = 0;
};

struct Probe {
  std::shared_ptr<ProbeApp> app;
  DesktopStatePtr state;
  std::string pending;
};

void run_line(Probe& probe, const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word == "pause") {
    std::string value;
    in >> value;
    set_capture_paused(*probe.state, *probe.app, value == "true");
  } else if (word == "window") {
    int visible = 0, focused = 0;
    in >> visible >> focused;
    probe.app->window().set(visible != 0, focused != 0);
    print(Json{{"state", probe.app->window().state()}});
  } else if (word == "state") {
    print(Json{{"state", probe.app->window().state()}});
  }
}

gboolean stdin_cb(gint fd, GIOCondition, gpointer data) {
  auto& probe = *static_cast<Probe*>(data);
  char buffer[512];
  ssize_t n = read(fd, buffer, sizeof(buffer));
  if (n <= 0) return G_SOURCE_REMOVE;
  probe.pending.append(buffer, static_cast<std::size_t>(n));
  std::size_t end;
  while ((end = probe.pending.find('\n')) != std::string::npos) {
    std::string line = probe.pending.substr(0, end);
    probe.pending.erase(0, end + 1);
    run_line(probe, line);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace
}  // namespace quillane

int main() {
  using namespace quillane;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Probe probe;
  probe.app = std::make_shared<ProbeApp>(loop);
  SetupContext context;
  context.app = probe.app;
  context.state = make_desktop_state(context.cells);
  probe.state = context.state;

  TrayFactoryPtr tray = make_status_notifier_tray_factory();
  GlobalShortcutsPtr shortcuts = make_x11_global_shortcuts();
  TraySetupOutcome outcome = build_tray_and_shortcut(context, *tray, *shortcuts, default_tray_icon());
  if (outcome.error) {
    print(Json{{"error", *outcome.error}});
    return 1;
  }
  print(Json{{"ready", true},
             {"tray", outcome.tray_icon != nullptr},
             {"shortcut", outcome.shortcut_registered}});

  g_unix_fd_add(0, G_IO_IN, stdin_cb, &probe);
  g_main_loop_run(loop);
  int status = probe.app->status();
  // The shortcut thread may be blocked in a print; leave without teardown.
  std::fflush(stdout);
  std::_Exit(status);
}
