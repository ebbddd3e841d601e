#include "shell/window_toggle.h"

namespace quillane {
namespace {

void bring_up(AppHandle& app, Window& window) {
  window.show();
  window.unminimize();
  window.set_focus();
  app.emit("picker-shown", nullptr);
}

}  // namespace

void show_window(AppHandle& app) {
  if (auto window = app.get_window(kMainWindowLabel)) bring_up(app, *window);
}

void hide_window(AppHandle& app) {
  if (auto window = app.get_window(kMainWindowLabel)) window->hide();
}

void toggle_main_window(AppHandle& app) {
  auto window = app.get_window(kMainWindowLabel);
  if (!window) return;
  bool visible = window->is_visible().value_or(false);
  std::optional<bool> focused = window->is_focused();
  if (focused && visible && *focused) {
    window->hide();
    return;
  }
  bring_up(app, *window);
}

}  // namespace quillane
