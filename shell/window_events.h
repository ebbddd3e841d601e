#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/app_handle.h"
#include "platform/core/locked_cell.h"
#include "shell/platform_info.h"

namespace quillane {

// Milliseconds since the Unix epoch from the system clock, 0 before it.
std::uint64_t system_now_ms();

// What the window-event handler holds.
struct WindowEventContext {
  SharedFlag capture_paused;
  SharedMillis last_focus_capture_ms;
  // Starts one detached focus-triggered clipboard read (Wayland).
  std::function<void()> start_focus_capture;
  std::function<std::uint64_t()> now_ms = system_now_ms;
  EnvReader env = read_process_env;
};

inline constexpr std::uint64_t kFocusCaptureIntervalMs = 1200;

// Handles one event of a window on the UI thread. A close request is
// cancelled and the window hidden (returns true: keep the window). Gaining the
// focus on a Wayland session, while capture runs and at least 1,200 ms after
// the last such read, starts a fresh clipboard read.
bool handle_window_event(WindowEventContext& context, Window& window, WindowEventKind kind);

}  // namespace quillane
