#pragma once

#include "platform/core/window_spec.h"

namespace quillane {

// The one window, created at start before the setup hook runs.
inline constexpr WindowSpec kMainWindowConfig{
    .label = "main",
    .page = "/index.html",
    .title = "Quillane",
    .width = 580,
    .height = 540,
    .min_width = 440,
    .min_height = 420,
    .centered = true,
    .visible = true,
    .focused = true,
    .decorations = false,
    .always_on_top = true,
    .resizable = true,
    .skip_taskbar = false,
};

}  // namespace quillane
