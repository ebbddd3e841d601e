#pragma once

#include "platform/core/app_handle.h"
#include "platform/core/desktop_state.h"

namespace quillane {

inline constexpr const char* kPauseLabel = "Pause Capture";
inline constexpr const char* kResumeLabel = "Resume Capture";

// Stores the pause flag, relabels the tray entry when the setup hook has
// stored it (a broken lock only skips the relabelling), and emits
// "capture-paused-changed" even when the value did not change. UI thread.
void set_capture_paused(DesktopState& state, EventSink& events, bool paused);

}  // namespace quillane
