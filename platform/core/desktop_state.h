#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/forgotten_content.h"
#include "platform/core/locked_cell.h"
#include "platform/core/menu_item.h"

namespace quillane {

// The shell's shared state, one per process. The cells are shared with the
// worker threads; `pause_menu_item` lets "set_capture_paused" relabel the tray
// entry once the setup hook has stored it. `forgotten` remembers content the
// user deleted while it was the last recorded, so that a new copy of it is
// captured again.
struct DesktopState {
  SharedFlag capture_paused;
  SharedText last_hash;
  SharedOptionalText last_source;
  LockedCell<MenuItemPtr> pause_menu_item;
  SharedForgotten forgotten = std::make_shared<ForgottenCell>();
};

using DesktopStatePtr = std::shared_ptr<DesktopState>;

// The cells as `run` creates them at start: not paused, no hash, no source.
struct SharedCells {
  SharedFlag capture_paused = std::make_shared<std::atomic<bool>>(false);
  SharedText last_hash = std::make_shared<LockedCell<std::string>>();
  SharedOptionalText last_source = std::make_shared<LockedCell<std::optional<std::string>>>();
  SharedMillis last_focus_capture_ms = std::make_shared<std::atomic<std::uint64_t>>(0);
  SharedForgotten forgotten = std::make_shared<ForgottenCell>();
  // True while the background watch of a data-control compositor runs; the
  // focus-triggered reader then has nothing to add.
  SharedFlag background_watch_running = std::make_shared<std::atomic<bool>>(false);
};

inline DesktopStatePtr make_desktop_state(const SharedCells& cells) {
  auto state = std::make_shared<DesktopState>();
  state->capture_paused = cells.capture_paused;
  state->last_hash = cells.last_hash;
  state->last_source = cells.last_source;
  state->forgotten = cells.forgotten;
  return state;
}

}  // namespace quillane
