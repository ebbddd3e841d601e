#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/text/unicode_text.h"
#include "platform/x11/active_window.h"

namespace quillane {
namespace {

// Longest property read, in 32-bit units: titles and classes are short, and a
// window must not make us copy megabytes every cycle.
constexpr long kMaxPropertyLongs = 16384;

// Xlib reports protocol errors (such as a window that vanished between two
// requests) to one process-wide handler whose default ends the process. Errors
// on the probes' own connections are ignored; all others go on to the handler
// that was installed before, which GTK may own.
std::mutex g_displays_mutex;
std::set<Display*> g_probe_displays;
XErrorHandler g_previous_handler = nullptr;

int probe_error_handler(Display* display, XErrorEvent* error) {
  {
    std::lock_guard<std::mutex> guard(g_displays_mutex);
    if (g_probe_displays.count(display)) return 0;
  }
  return g_previous_handler ? g_previous_handler(display, error) : 0;
}

void register_probe_display(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] { g_previous_handler = XSetErrorHandler(probe_error_handler); });
  std::lock_guard<std::mutex> guard(g_displays_mutex);
  g_probe_displays.insert(display);
}

void unregister_probe_display(Display* display) {
  std::lock_guard<std::mutex> guard(g_displays_mutex);
  g_probe_displays.erase(display);
}

struct Property {
  Atom type = None;
  int format = 0;
  std::string bytes;  // for format 32, the items as unsigned long
  unsigned long items = 0;
};

// What is known of the active window while it stays the active one: each
// answer is read once and kept until the window reports a change of that
// property (or its end), so a window that stays active costs one round trip
// per question (the active-window read) instead of two or three.
struct WindowAnswers {
  Window window = None;
  std::optional<std::optional<std::string>> klass;
  std::optional<std::optional<std::string>> title;
  std::optional<std::optional<std::uint64_t>> pid;
};

class X11ActiveWindowProbe final : public ActiveWindowProbe {
 public:
  explicit X11ActiveWindowProbe(Display* display) : display_(display) {
    register_probe_display(display_);
    net_active_window_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
    net_wm_pid_ = XInternAtom(display_, "_NET_WM_PID", False);
    utf8_string_ = XInternAtom(display_, "UTF8_STRING", False);
  }
  ~X11ActiveWindowProbe() override {
    unregister_probe_display(display_);
    XCloseDisplay(display_);
  }

  std::optional<std::string> active_window_class() override {
    if (!follow_active_window()) return std::nullopt;
    if (!known_.klass) {
      auto answer = read_class(known_.window);
      if (!answer) return std::nullopt;  // the request failed: asked afresh next time
      known_.klass = std::move(*answer);
    }
    return *known_.klass;
  }

  std::optional<std::string> active_window_title() override {
    if (!follow_active_window()) return std::nullopt;
    if (!known_.title) {
      auto answer = read_title(known_.window);
      if (!answer) return std::nullopt;
      known_.title = std::move(*answer);
    }
    return *known_.title;
  }

  std::optional<std::uint64_t> active_window_pid() override {
    if (!follow_active_window()) return std::nullopt;
    if (!known_.pid) {
      auto answer = read_pid(known_.window);
      if (!answer) return std::nullopt;
      known_.pid = *answer;
    }
    return *known_.pid;
  }

 private:
  // Reads which window is active and takes in the changes the windows
  // reported before that answer; true when there is an active window, whose
  // kept answers are then current. The server sends a window's property
  // changes in order with the replies, so every change it made before this
  // read is known once the reply is in: a kept answer is what a read now
  // would give.
  bool follow_active_window() {
    const auto window = active_window();
    take_reported_changes();
    if (!window) {
      forget_window();
      return false;
    }
    if (*window != known_.window) {
      forget_window();
      // Listened to before anything of it is read, so no change after the
      // reads below goes unreported.
      XSelectInput(display_, *window, PropertyChangeMask | StructureNotifyMask);
      known_.window = *window;
    }
    return true;
  }

  void forget_window() {
    // A window that is gone answers with an error, which is ignored.
    if (known_.window != None) XSelectInput(display_, known_.window, NoEventMask);
    known_ = WindowAnswers{};
  }

  // The events already read from the connection; none is waited for.
  void take_reported_changes() {
    while (XEventsQueued(display_, QueuedAlready) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == DestroyNotify && event.xdestroywindow.window == known_.window) {
        // Nothing more is asked of it; its reads now fail, as they should.
        known_ = WindowAnswers{};
      } else if (event.type == PropertyNotify && event.xproperty.window == known_.window) {
        const Atom changed = event.xproperty.atom;
        if (changed == XA_WM_CLASS) known_.klass.reset();
        if (changed == net_wm_name_ || changed == XA_WM_NAME) known_.title.reset();
        if (changed == net_wm_pid_) known_.pid.reset();
      }
    }
  }

  // Each read gives nothing when the request failed (the window is gone),
  // else the answer, which may be that there is none.
  std::optional<std::optional<std::string>> read_class(Window window) {
    const auto property = read_property(window, XA_WM_CLASS, XA_STRING);
    if (!property) return std::nullopt;
    if (property->type != XA_STRING || property->format != 8) return std::optional<std::string>();
    // WM_CLASS holds the instance name and the class name, each ended by NUL.
    const std::string& bytes = property->bytes;
    const auto first_end = bytes.find('\0');
    if (first_end == std::string::npos) return std::optional<std::string>();
    std::string_view klass = std::string_view(bytes).substr(first_end + 1);
    klass = klass.substr(0, klass.find('\0'));
    if (klass.empty()) return std::optional<std::string>();
    return std::optional<std::string>(utf8_lossy(klass));
  }

  std::optional<std::optional<std::string>> read_title(Window window) {
    const auto net_name = read_property(window, net_wm_name_, utf8_string_);
    if (!net_name) return std::nullopt;  // the window is gone
    if (net_name->type == utf8_string_ && net_name->format == 8 && !net_name->bytes.empty()) {
      return std::optional<std::string>(utf8_lossy(net_name->bytes));
    }
    const auto name = read_property(window, XA_WM_NAME, AnyPropertyType);
    if (!name) return std::nullopt;
    if (name->type == None || name->format != 8) return std::optional<std::string>(std::string());
    // STRING is Latin-1 by definition; other encodings are taken as UTF-8.
    if (name->type == XA_STRING) return std::optional<std::string>(latin1_to_utf8(name->bytes));
    return std::optional<std::string>(utf8_lossy(name->bytes));
  }

  std::optional<std::optional<std::uint64_t>> read_pid(Window window) {
    const auto property = read_property(window, net_wm_pid_, XA_CARDINAL);
    if (!property) return std::nullopt;
    if (property->type != XA_CARDINAL || property->format != 32 || property->items < 1)
      return std::optional<std::uint64_t>();
    unsigned long pid = 0;
    std::copy_n(property->bytes.data(), sizeof pid, reinterpret_cast<char*>(&pid));
    return std::optional<std::uint64_t>(static_cast<std::uint64_t>(pid));
  }

  std::optional<Window> active_window() {
    const auto property = read_property(DefaultRootWindow(display_), net_active_window_, XA_WINDOW);
    if (!property || property->type != XA_WINDOW || property->format != 32 || property->items < 1)
      return std::nullopt;
    unsigned long id = 0;
    std::copy_n(property->bytes.data(), sizeof id, reinterpret_cast<char*>(&id));
    if (id == None) return std::nullopt;
    return static_cast<Window>(id);
  }

  // The property as the server holds it: type None when the window has no
  // such property, the actual type (and no data) when it is of another type
  // than `type`. Nothing when the request failed, as for a window that no
  // longer exists.
  std::optional<Property> read_property(Window window, Atom name, Atom type) {
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long items = 0, bytes_after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display_, window, name, 0, kMaxPropertyLongs, False, type, &actual_type,
                                          &actual_format, &items, &bytes_after, &data);
    if (status != Success) {
      if (data) XFree(data);
      return std::nullopt;
    }
    Property property;
    property.type = actual_type;
    property.format = actual_format;
    property.items = items;
    if (data) {
      std::size_t unit = actual_format == 8 ? 1 : actual_format == 16 ? sizeof(short) : sizeof(long);
      if (actual_format != 0) property.bytes.assign(reinterpret_cast<const char*>(data), items * unit);
      XFree(data);
    }
    return property;
  }

  Display* display_;
  Atom net_active_window_ = None;
  Atom net_wm_name_ = None;
  Atom net_wm_pid_ = None;
  Atom utf8_string_ = None;
  WindowAnswers known_;
};

class NoDisplayProbe final : public ActiveWindowProbe {
 public:
  std::optional<std::string> active_window_class() override { return std::nullopt; }
  std::optional<std::string> active_window_title() override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<ActiveWindowProbe> open_x11_active_window_probe() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::make_unique<NoDisplayProbe>();
  return std::make_unique<X11ActiveWindowProbe>(display);
}

}  // namespace quillane
