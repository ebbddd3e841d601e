// The active-window probe against a real X server (Xvfb) with a real window
// manager (openbox) that sets _NET_ACTIVE_WINDOW when it focuses a window.

// GoogleTest comes before Xlib, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/x11/active_window.h"

extern char** environ;

namespace quillane {
namespace {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

pid_t spawn(std::vector<std::string> argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 150; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// An Xvfb display, optionally managed by openbox. DISPLAY points at it while
// it runs.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(bool window_manager) {
    int fds[2];
    if (pipe(fds) != 0) return;
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (poll(&p, 1, 100) > 0) {
        char c;
        const ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n') break;
        number.push_back(c);
      }
    }
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    display_ = XOpenDisplay(name_.c_str());
    if (!display_) return;
    if (window_manager) {
      openbox_ = spawn({"openbox", "--sm-disable"});
      const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
      ready_ = wait_until([&] { return root_window_property(check).has_value(); }, std::chrono::seconds(20));
    } else {
      ready_ = true;
    }
  }
  ~VirtualDisplay() {
    if (display_) XCloseDisplay(display_);
    stop(openbox_);
    stop(xvfb_);
    unsetenv("DISPLAY");
  }

  bool ready() const { return ready_; }
  Display* display() { return display_; }

  std::optional<unsigned long> root_window_property(Atom name) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), name, 0, 1, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success)
      return std::nullopt;
    std::optional<unsigned long> value;
    if (data && items == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return value;
  }

  // Maps a window with the given class hint and titles; empty optionals leave
  // the property out.
  Window open_window(std::optional<std::pair<std::string, std::string>> wm_class, std::optional<std::string> net_name,
                     std::optional<std::string> latin1_name) {
    const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 200, 100, 0, 0, 0);
    if (wm_class) {
      XClassHint hint;
      hint.res_name = wm_class->first.data();
      hint.res_class = wm_class->second.data();
      XSetClassHint(display_, w, &hint);
    }
    if (net_name) {
      XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False),
                      XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(net_name->data()), static_cast<int>(net_name->size()));
    }
    if (latin1_name) {
      XChangeProperty(display_, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(latin1_name->data()),
                      static_cast<int>(latin1_name->size()));
    }
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(display_, w, &hints);
    XMapRaised(display_, w);
    XFlush(display_);
    return w;
  }

  void set_pid(Window w, unsigned long pid) {
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XFlush(display_);
  }

  // Waits until the window manager names `w` as the active window, asking it
  // to activate the window (as a pager would) in case it did not focus the
  // new window by itself, for instance while it was still starting.
  bool wait_active(Window w) {
    const Atom active = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (wait_until([&] { return root_window_property(active) == w; }, std::chrono::milliseconds(500))) return true;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = w;
      event.xclient.message_type = active;
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;  // from a pager
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
      XFlush(display_);
    }
    return false;
  }

 private:
  pid_t xvfb_ = -1;
  pid_t openbox_ = -1;
  std::string name_;
  Display* display_ = nullptr;
  bool ready_ = false;
};

TEST(X11ActiveWindowProbe, ReadsClassAndTitleOfTheFocusedWindow) {
  VirtualDisplay x(true);
  ASSERT_TRUE(x.ready());
  auto probe = open_x11_active_window_probe();

  const std::string utf8_title = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93";
  const Window first = x.open_window(std::pair<std::string, std::string>{"probe-instance", "Probe-Class"},
                                     utf8_title, std::string("old title"));
  ASSERT_TRUE(x.wait_active(first));
  EXPECT_EQ(probe->active_window_class(), "Probe-Class");  // the class half, not the instance
  EXPECT_EQ(probe->active_window_title(), utf8_title);     // _NET_WM_NAME wins over WM_NAME

  // Only WM_NAME, as Latin-1 STRING.
  const Window second = x.open_window(std::pair<std::string, std::string>{"gedit", "Gedit"}, std::nullopt,
                                      std::string("Caf\xE9 notes"));
  ASSERT_TRUE(x.wait_active(second));
  EXPECT_EQ(probe->active_window_class(), "Gedit");
  EXPECT_EQ(probe->active_window_title(), "Caf\xC3\xA9 notes");

  // Invalid UTF-8 in _NET_WM_NAME is replaced; no class hint gives no class.
  const Window third = x.open_window(std::nullopt, std::string("bad \xFF title"), std::nullopt);
  ASSERT_TRUE(x.wait_active(third));
  EXPECT_EQ(probe->active_window_class(), std::nullopt);
  EXPECT_EQ(probe->active_window_title(), "bad \xEF\xBF\xBD title");

  // A window with no name at all still has a title: the empty one.
  const Window fourth = x.open_window(std::pair<std::string, std::string>{"a", "Nameless"}, std::nullopt, std::nullopt);
  ASSERT_TRUE(x.wait_active(fourth));
  EXPECT_EQ(probe->active_window_title(), "");

  // The process id the window names, when it names one.
  EXPECT_EQ(probe->active_window_pid(), std::nullopt);
  x.set_pid(fourth, 4242);
  EXPECT_TRUE(wait_until([&] { return probe->active_window_pid() == std::optional<std::uint64_t>(4242); },
                         std::chrono::milliseconds(2000)));

  // The probe keeps its one connection across many questions.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(probe->active_window_class(), "Nameless");
}

TEST(X11ActiveWindowProbe, AStaleOrMissingActiveWindowGivesNothing) {
  VirtualDisplay x(false);  // no window manager: the test sets the property itself
  ASSERT_TRUE(x.ready());
  auto probe = open_x11_active_window_probe();
  EXPECT_EQ(probe->active_window_class(), std::nullopt);  // no _NET_ACTIVE_WINDOW at all
  EXPECT_EQ(probe->active_window_title(), std::nullopt);

  Display* d = x.display();
  const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  const auto set_active = [&](unsigned long id) {
    XChangeProperty(d, DefaultRootWindow(d), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
    XSync(d, False);
  };
  // A window that no longer exists: the server answers with an error, which
  // must not end the process.
  const Window gone = x.open_window(std::pair<std::string, std::string>{"x", "Gone"}, std::string("t"), std::nullopt);
  XDestroyWindow(d, gone);
  set_active(gone);
  EXPECT_EQ(probe->active_window_class(), std::nullopt);
  EXPECT_EQ(probe->active_window_title(), std::nullopt);
  set_active(None);
  EXPECT_EQ(probe->active_window_class(), std::nullopt);

  const Window live = x.open_window(std::pair<std::string, std::string>{"x", "Live"}, std::string("t"), std::nullopt);
  set_active(live);
  EXPECT_EQ(probe->active_window_class(), "Live");
}

// What the probe keeps of the active window is dropped the moment the window
// changes it: every answer right after a change, with no wait, is the new one.
TEST(X11ActiveWindowProbe, KeptAnswersFollowEveryChangeOfTheActiveWindow) {
  VirtualDisplay x(false);
  ASSERT_TRUE(x.ready());
  auto probe = open_x11_active_window_probe();
  Display* d = x.display();
  const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const auto set_active = [&](unsigned long id) {
    XChangeProperty(d, DefaultRootWindow(d), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&id), 1);
    XSync(d, False);
  };
  const auto set_text = [&](Window w, Atom name, Atom type, const std::string& text) {
    XChangeProperty(d, w, name, type, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                    static_cast<int>(text.size()));
    XSync(d, False);
  };

  const Window editor =
      x.open_window(std::pair<std::string, std::string>{"ed", "Editor"}, std::string("one"), std::nullopt);
  const Window browser =
      x.open_window(std::pair<std::string, std::string>{"fx", "firefox"}, std::string("tab a"), std::nullopt);
  set_active(editor);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(probe->active_window_class(), "Editor");
    ASSERT_EQ(probe->active_window_title(), "one");
    ASSERT_EQ(probe->active_window_pid(), std::nullopt);
  }

  struct Step {
    const char* what;
    std::function<void()> change;
    std::optional<std::string> klass;
    std::optional<std::string> title;
    std::optional<std::uint64_t> pid;
  };
  const Step steps[] = {
      {"the title changes", [&] { set_text(editor, net_name, utf8, "two"); }, "Editor", "two", std::nullopt},
      {"the class changes", [&] { set_text(editor, XA_WM_CLASS, XA_STRING, std::string("ed\0Renamed\0", 11)); },
       "Renamed", "two", std::nullopt},
      {"the pid appears", [&] { x.set_pid(editor, 77); XSync(d, False); }, "Renamed", "two", 77},
      {"_NET_WM_NAME goes", [&] { XDeleteProperty(d, editor, net_name); XSync(d, False); }, "Renamed", "", 77},
      {"WM_NAME is set", [&] { set_text(editor, XA_WM_NAME, XA_STRING, "Caf\xE9"); }, "Renamed", "Caf\xC3\xA9", 77},
      {"another window is active", [&] { set_active(browser); }, "firefox", "tab a", std::nullopt},
      {"its title changes", [&] { set_text(browser, net_name, utf8, "tab b"); }, "firefox", "tab b", std::nullopt},
      {"the first is active again", [&] { set_active(editor); }, "Renamed", "Caf\xC3\xA9", 77},
      {"no window is active", [&] { set_active(None); }, std::nullopt, std::nullopt, std::nullopt},
      {"the browser again", [&] { set_active(browser); }, "firefox", "tab b", std::nullopt},
      {"it is destroyed, still named", [&] { XDestroyWindow(d, browser); XSync(d, False); }, std::nullopt, std::nullopt,
       std::nullopt},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(probe->active_window_class(), step.klass) << step.what;
    EXPECT_EQ(probe->active_window_title(), step.title) << step.what;
    EXPECT_EQ(probe->active_window_pid(), step.pid) << step.what;
  }
}

TEST(X11ActiveWindowProbe, NoDisplayGivesNothing) {
  unsetenv("DISPLAY");
  auto without = open_x11_active_window_probe();
  ASSERT_TRUE(without);
  EXPECT_EQ(without->active_window_class(), std::nullopt);
  EXPECT_EQ(without->active_window_title(), std::nullopt);
  setenv("DISPLAY", ":4093", 1);  // nothing listens there
  auto unreachable = open_x11_active_window_probe();
  EXPECT_EQ(unreachable->active_window_class(), std::nullopt);
  unsetenv("DISPLAY");
}

}  // namespace
}  // namespace quillane
