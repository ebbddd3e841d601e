#include "shell/run.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "capture/clipboard_readers.h"
#include "config/app_identity.h"
#include "config/capabilities.h"
#include "config/content_security_policy.h"
#include "config/embedded_assets.h"
#include "config/page_theme.h"
#include "config/window_config.h"
#include "platform/core/desktop_state.h"
#include "platform/core/threads.h"
#include "platform/fonts/font_families.h"
#include "platform/gtk/desktop_theme.h"
#include "platform/gtk/webview_app.h"
#include "platform/gtk/webview_memory.h"
#include "platform/webstorage/local_storage_item.h"
#include "shell/commands.h"
#include "shell/page_fonts.h"
#include "shell/setup_hook.h"
#include "shell/start_background.h"
#include "shell/window_events.h"
#include "shell/window_toggle.h"

namespace quillane {
namespace {

// The application action that toggles the picker.
constexpr std::string_view kToggleAction = "toggle-picker";

[[noreturn]] void fail_start(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

// Builds the compiled-in context: identity, window, policy, capability, icon
// and the page's files (checked to decompress).
WebviewAppOptions build_context() {
  try {
    if (!verify_embedded_assets()) fail_start("failed to build the application context: the embedded page is corrupt");
    WebviewAppOptions options;
    options.application_id = std::string(identity::kApplicationId);
    options.product_name = std::string(identity::kProductName);
    options.version = std::string(identity::kVersion);
    options.page_scheme = std::string(identity::kPageScheme);
    options.page_host = std::string(identity::kPageHost);
    options.content_security_policy = content_security_policy();
    options.serve = [](std::string_view path) -> std::optional<PageFile> {
      auto asset = lookup_embedded_asset(path);
      if (!asset) return std::nullopt;
      return PageFile{asset->mime_type, std::move(asset->bytes)};
    };
    options.window = kMainWindowConfig;
    options.icon_rgba.assign(kDefaultIconRgba, kDefaultIconRgba + sizeof(kDefaultIconRgba));
    options.icon_size = kDefaultIconSize;
    options.is_granted = is_operation_granted;
    options.is_openable_url = is_openable_url;
    return options;
  } catch (const std::exception& e) {
    fail_start(std::string("failed to build the application context: ") + e.what());
  }
}

// The end of the quit sequence. The loop has stopped and every handle is
// dead, but worker threads (the watcher, the listeners, the shortcut's event
// thread) may still hold cells and handles: the process ends here, with its
// status, rather than unwinding into destructors that those threads use.
[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

void run(const StartOptions& start) {
  // The environment the webview needs, while this is the only thread.
  prepare_webview_memory();

  // Which of the page's fonts this system has is asked of fontconfig while
  // GTK starts; the webview is built with the answer.
  std::shared_future<std::string> font_style =
      std::async(std::launch::async, [] { return page_font_style(kPageFontLists, font_families_found); }).share();

  // The shared cells, before anything that holds them exists.
  SharedCells cells;
  DesktopStatePtr state = make_desktop_state(cells);

  CommandDispatcher dispatcher;
  WindowEventContext window_events;
  window_events.capture_paused = cells.capture_paused;
  window_events.last_focus_capture_ms = cells.last_focus_capture_ms;

  WebviewAppOptions options = build_context();
  // A start in the tray creates the window and its page but leaves it
  // unmapped; the shortcut or the tray brings it up later. Such a start
  // (a session's autostart) also leaves an already running instance alone.
  if (start.hidden && !start.toggle) {
    options.window.visible = false;
    options.raise_running_instance = false;
  }
  // --toggle hands the toggle to a running instance; started first, the
  // program simply comes up with the picker shown.
  if (start.toggle) options.hand_over_action = std::string(kToggleAction);

  std::string error;
  std::unique_ptr<WebviewApp> app = WebviewApp::create(std::move(options), &error);
  if (!app) fail_start("error while running Quillane Desktop: " + error);
  // The window opens in the page's background of the theme the page will
  // resolve, read from its stored preferences before the page has loaded.
  std::string_view background = start_background_colour(
      read_local_storage_item(app->page_local_storage_file(), kPageConfigStorageKey), desktop_prefers_dark_theme());
  app->set_window_background(std::string(background), start_theme_script(background));
  app->set_page_start_style([font_style] { return font_style.get(); });
  AppHandlePtr handle = app->handle();
  window_events.start_focus_capture = [handle, cells] {
    // Where the clipboard is watched in the background, every copy is
    // already seen; reading again on focus would only take the text that was
    // there at start for a new copy.
    if (cells.background_watch_running->load()) return;
    start_focus_triggered_capture(handle, cells.last_hash, cells.last_source);
  };

  auto journal = std::make_shared<CaptureJournal>(
      app->data_directory() + "/captures.journal",
      [storage = app->page_local_storage_file()] { return read_local_storage_item(storage, kPageCaptureSeqStorageKey); });
  register_commands(dispatcher, state, handle, journal);
  app->set_command_handler(
      [&dispatcher](std::string_view name, const Json& args) { return dispatcher.dispatch(name, args); });
  app->set_setup_handler([state, cells](AppHandlePtr app_handle) {
    return run_setup_hook(SetupContext{std::move(app_handle), state, cells});
  });
  app->set_window_event_handler([&window_events](Window& window, WindowEventKind kind) {
    return handle_window_event(window_events, window, kind);
  });
  // "quillane-desktop --toggle" from another start, or any caller of the
  // application's action on the session bus: exactly what the shortcut does.
  app->add_action(std::string(kToggleAction), [](AppHandlePtr app_handle) { toggle_main_window(*app_handle); });
  // A second start brings this instance's window up.
  app->set_second_instance_handler([](AppHandlePtr app_handle) { show_window(*app_handle); });
  end_process(app->run());
}

}  // namespace quillane
