#pragma once

#include "platform/core/app_handle.h"

namespace quillane {

// Shows the main window, restores it from the minimized state, focuses it and
// emits "picker-shown". Each step's error is ignored; a missing window does
// nothing. Any thread: window operations are carried out on the UI thread.
void show_window(AppHandle& app);

// Hides the main window; errors ignored, nothing emitted. Any thread.
void hide_window(AppHandle& app);

// Hides the main window when it is visible and focused; otherwise brings it
// to the front as `show_window` does (so a window behind others or minimized
// comes up instead of hiding). Any thread.
void toggle_main_window(AppHandle& app);

}  // namespace quillane
