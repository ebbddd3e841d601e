#pragma once

// The global shortcut that brings up the picker, and its handler.
//
// Thread safety: `handle_shortcut` runs on the shortcut facility's thread;
// the window operations it asks for are carried out on the UI thread.

#include "platform/core/app_handle.h"
#include "platform/shortcut/global_shortcut.h"

namespace quillane {

// Ctrl+Shift+V.
Shortcut picker_shortcut();

// A press toggles the main window; a release is ignored.
void handle_shortcut(AppHandle& app, const ShortcutEvent& event);

}  // namespace quillane
