#pragma once

#include <string_view>

namespace quillane {

// The one window, created at start before the setup hook runs.
struct WindowConfig {
  std::string_view label;
  std::string_view page;  // path of the page in the embedded assets
  std::string_view title;
  int width, height;
  int min_width, min_height;
  bool centered, visible, focused, decorations, always_on_top, resizable, skip_taskbar;
};

inline constexpr WindowConfig kMainWindowConfig{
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
