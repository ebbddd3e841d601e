#pragma once

// The active window of the X11 display: the window the root window's
// _NET_ACTIVE_WINDOW names, its class and its title.
//
// Every question reads which window is active (one round trip); what the
// X11 probe read of that window is kept while it stays the active one and
// reports no change of that property, so each answer is what a fresh read
// would give.
//
// Thread safety: a probe belongs to the thread that opened it. Its X
// connection is opened once and kept; only that thread may call it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillane {

class ActiveWindowProbe {
 public:
  virtual ~ActiveWindowProbe() = default;
  // The class half of the active window's WM_CLASS, as UTF-8 (invalid bytes
  // become U+FFFD). Nothing when there is no display, no active window or no
  // class.
  virtual std::optional<std::string> active_window_class() = 0;
  // The active window's _NET_WM_NAME, else its WM_NAME, as UTF-8 (an empty
  // text when it has neither). Nothing when there is no display or no active
  // window.
  virtual std::optional<std::string> active_window_title() = 0;
  // The process id the active window's _NET_WM_PID names. Nothing when there
  // is no display, no active window or no such property.
  virtual std::optional<std::uint64_t> active_window_pid() { return std::nullopt; }
};

// A probe over a new connection to the display named by DISPLAY. When no
// display can be opened, a probe that always answers nothing.
std::unique_ptr<ActiveWindowProbe> open_x11_active_window_probe();

}  // namespace quillane
