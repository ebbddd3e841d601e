#include "shell/window_events.h"

#include <chrono>

namespace quillane {

std::uint64_t system_now_ms() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

bool handle_window_event(WindowEventContext& context, Window& window, WindowEventKind kind) {
  switch (kind) {
    case WindowEventKind::CloseRequested:
      window.hide();
      return true;
    case WindowEventKind::FocusGained: {
      if (!is_wayland_session(context.env)) return false;
      if (context.capture_paused->load()) return false;
      std::uint64_t now = context.now_ms();
      std::uint64_t last = context.last_focus_capture_ms->load();
      std::uint64_t elapsed = now > last ? now - last : 0;
      if (elapsed < kFocusCaptureIntervalMs) return false;
      context.last_focus_capture_ms->store(now);
      if (context.start_focus_capture) context.start_focus_capture();
      return false;
    }
    case WindowEventKind::FocusLost:
    case WindowEventKind::Other:
      return false;
  }
  return false;
}

}  // namespace quillane
