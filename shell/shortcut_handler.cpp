/*
 * Names the picker's keys and acts on the press alone, so press and release together toggle once.
 */
#include "shell/shortcut_handler.h"

#include "shell/window_toggle.h"

namespace quillane {

Shortcut picker_shortcut() { return Shortcut{kModifierControl | kModifierShift, "V"}; }

void handle_shortcut(AppHandle& app, const ShortcutEvent& event) {
  if (event.state == ShortcutState::Pressed) toggle_main_window(app);
}

}  // namespace quillane
