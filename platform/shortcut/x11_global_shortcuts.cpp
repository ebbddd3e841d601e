#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shortcut/global_shortcut.h"
#include "platform/shortcut/x11_library.h"

namespace quillane {
namespace {

// Xlib reports a refused grab (another client holds the combination) as an
// asynchronous BadAccess error through a process-wide handler. While one of
// our grabs is checked, the handler records errors of our connection and
// hands every other connection's errors to the handler that was installed
// before (the toolkit's), so the toolkit's own error handling is unchanged.
std::mutex g_grab_check_mutex;
std::atomic<Display*> g_checked_display{nullptr};
std::atomic<XErrorHandler> g_previous_handler{nullptr};
std::atomic<int> g_grab_error{0};

int grab_error_handler(Display* display, XErrorEvent* event) {
  if (display == g_checked_display.load()) {
    int expected = 0;
    g_grab_error.compare_exchange_strong(expected, event->error_code);
    return 0;
  }
  XErrorHandler previous = g_previous_handler.load();
  return previous ? previous(display, event) : 0;
}

unsigned x11_modifiers(unsigned modifiers) {
  unsigned mask = 0;
  if (modifiers & kModifierControl) mask |= ControlMask;
  if (modifiers & kModifierShift) mask |= ShiftMask;
  if (modifiers & kModifierAlt) mask |= Mod1Mask;
  if (modifiers & kModifierSuper) mask |= Mod4Mask;
  return mask;
}

// The modifier bit that Num Lock sets on this display, or 0 when no modifier
// carries it.
unsigned num_lock_mask(const X11Library& x, Display* display) {
  KeyCode num_lock = x.keysym_to_keycode(display, XK_Num_Lock);
  if (!num_lock) return 0;
  XModifierKeymap* map = x.get_modifier_mapping(display);
  if (!map) return 0;
  unsigned mask = 0;
  for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[modifier * map->max_keypermod + k] == num_lock) {
        mask = 1u << modifier;
        break;
      }
    }
  }
  x.free_modifiermap(map);
  return mask;
}

// The key name as a keysym: letters in lower case, as the keyboard's first
// level carries them.
KeySym key_to_keysym(const X11Library& x, const std::string& key) {
  std::string name = key;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name[0] = static_cast<char>(name[0] - 'A' + 'a');
  return x.string_to_keysym(name.c_str());
}

// One grabbed combination with its display connection and event thread.
class X11ShortcutGrab {
 public:
  X11ShortcutGrab(const X11Library& x, Shortcut shortcut, ShortcutHandler handler)
      : x_(x), shortcut_(std::move(shortcut)), handler_(std::move(handler)) {
    if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
  }

  ~X11ShortcutGrab() {
    stop_ = true;
    if (wake_[1] >= 0) {
      char byte = 0;
      (void)!write(wake_[1], &byte, 1);
    }
    if (thread_.joinable()) thread_.join();
    if (wake_[0] >= 0) close(wake_[0]);
    if (wake_[1] >= 0) close(wake_[1]);
  }

  // Starts the thread and waits for the grab's outcome.
  bool start(std::string* error) {
    if (wake_[0] < 0) {
      if (error) *error = "cannot create a wake-up pipe";
      return false;
    }
    std::promise<std::string> outcome;
    std::future<std::string> result = outcome.get_future();
    try {
      thread_ = std::thread([this, promise = std::move(outcome)]() mutable { run(promise); });
    } catch (const std::system_error&) {
      if (error) *error = "cannot start the shortcut thread";
      return false;
    }
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      stop_ = true;
      hung_ = true;
      if (error) *error = "the X11 display did not answer";
      return false;
    }
    std::string message = result.get();
    if (!message.empty()) {
      if (error) *error = message;
      return false;
    }
    return true;
  }

  // True when the display never answered: the thread may still be stuck in
  // the connection, so the grab must outlive it.
  bool hung() const { return hung_; }

 private:
  void run(std::promise<std::string>& outcome) {
    Display* display = x_.open_display(nullptr);
    if (!display) {
      outcome.set_value("no X11 display");
      return;
    }
    std::string failure = grab(display);
    if (!failure.empty()) {
      x_.close_display(display);
      outcome.set_value(failure);
      return;
    }
    outcome.set_value("");
    listen(display);
    for (unsigned mask : masks_) x_.ungrab_key(display, keycode_, mask, x_.default_root_window(display));
    x_.close_display(display);
  }

  std::string grab(Display* display) {
    KeySym keysym = key_to_keysym(x_, shortcut_.key);
    keycode_ = keysym == NoSymbol ? 0 : x_.keysym_to_keycode(display, keysym);
    if (!keycode_) return "the key " + shortcut_.key + " is not on this keyboard";
    unsigned base = x11_modifiers(shortcut_.modifiers);
    unsigned num_lock = num_lock_mask(x_, display);
    // The grab must hold whatever the lock keys' state is, so the same
    // combination is taken with Caps Lock and Num Lock in every state.
    for (unsigned extra : {0u, static_cast<unsigned>(LockMask), num_lock, LockMask | num_lock}) {
      bool seen = false;
      for (unsigned m : masks_) seen = seen || m == (base | extra);
      if (!seen) masks_.push_back(base | extra);
    }
    Window root = x_.default_root_window(display);

    std::lock_guard<std::mutex> guard(g_grab_check_mutex);
    g_grab_error = 0;
    g_checked_display = display;
    g_previous_handler = x_.set_error_handler(grab_error_handler);
    for (unsigned mask : masks_) x_.grab_key(display, keycode_, mask, root, False, GrabModeAsync, GrabModeAsync);
    x_.sync(display, False);
    x_.set_error_handler(g_previous_handler.load());
    g_checked_display = nullptr;
    int code = g_grab_error.exchange(0);
    if (code == 0) return "";
    for (unsigned mask : masks_) x_.ungrab_key(display, keycode_, mask, root);
    x_.sync(display, False);
    masks_.clear();
    return code == BadAccess ? "the shortcut is held by another program" : "the key grab failed";
  }

  void listen(Display* display) {
    int fd = x_.connection_number(display);
    while (!stop_) {
      while (!stop_ && x_.pending(display) > 0) {
        XEvent event;
        x_.next_event(display, &event);
        if ((event.type != KeyPress && event.type != KeyRelease) || event.xkey.keycode != keycode_) continue;
        if (event.type == KeyPress) {
          // The press activated our passive grab, and the X server told the
          // focused window it lost the focus to that grab. Releasing the
          // keyboard at once gives the focus back before the handler asks
          // whether our window has it.
          x_.ungrab_keyboard(display, event.xkey.time);
          x_.sync(display, False);
        }
        ShortcutEvent shortcut_event{event.type == KeyPress ? ShortcutState::Pressed : ShortcutState::Released};
        try {
          handler_(shortcut_, shortcut_event);
        } catch (...) {
        }
      }
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[0].revents & (POLLHUP | POLLERR)) return;
    }
  }

  const X11Library& x_;
  Shortcut shortcut_;
  ShortcutHandler handler_;
  std::atomic<bool> stop_{false};
  int wake_[2] = {-1, -1};
  std::thread thread_;
  bool hung_ = false;
  unsigned keycode_ = 0;
  std::vector<unsigned> masks_;
};

class X11GlobalShortcuts : public GlobalShortcuts {
 public:
  bool register_shortcut(const Shortcut& shortcut, ShortcutHandler handler, std::string* error) override {
    const X11Library* x = load_x11_library();
    if (!x) {
      if (error) *error = "the X11 client library is not available";
      return false;
    }
    auto grab = std::make_unique<X11ShortcutGrab>(*x, shortcut, std::move(handler));
    if (!grab->start(error)) {
      if (grab->hung()) (void)grab.release();
      return false;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    grabs_.push_back(std::move(grab));
    return true;
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<X11ShortcutGrab>> grabs_;
};

}  // namespace

GlobalShortcutsPtr make_x11_global_shortcuts() { return std::make_shared<X11GlobalShortcuts>(); }

}  // namespace quillane
