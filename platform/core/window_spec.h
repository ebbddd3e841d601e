#pragma once

#include <string_view>

namespace quillane {

// How a window is created at start.
struct WindowSpec {
  std::string_view label;
  std::string_view page;  // path of the page served to its webview
  std::string_view title;
  int width, height;
  int min_width, min_height;
  bool centered, visible, focused, decorations, always_on_top, resizable, skip_taskbar;
};

}  // namespace quillane
