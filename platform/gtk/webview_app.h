#pragma once

// The application framework over GTK 3 and WebKitGTK 4.1: one process-wide
// application with a single instance, windows with a webview that shows our
// compiled-in page under a fixed origin, the command and event bridge with the
// page, and the few framework operations the page may call.
//
// Thread safety: build and run on the main thread. The AppHandle it hands out
// may be used from any thread.
//
// Quitting: `AppHandle::exit` ends the loop. In the application's shutdown,
// on the UI thread, posting to the main loop stops and every handle goes dead
// before the window is destroyed; `run` then returns the status. Worker
// threads may still hold handles and cells at that point, so a program ends
// the process right away (flushing its output, without running static
// destructors) instead of returning from `main`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/app_handle.h"
#include "platform/core/command_result.h"
#include "platform/core/window_spec.h"

namespace quillane {

struct PageFile {
  std::string mime_type;
  std::string bytes;
};

struct WebviewAppOptions {
  std::string application_id;
  std::string product_name;
  std::string version;
  // Our page's origin: scheme and host. Only documents of this origin can
  // call commands.
  std::string page_scheme;
  std::string page_host;
  // Sent with every HTML document.
  std::string content_security_policy;
  // Answers a request path; an unknown path must be answered with the page.
  std::function<std::optional<PageFile>(std::string_view path)> serve;
  WindowSpec window;
  // 32 x 32 RGBA, or empty for none.
  std::vector<unsigned char> icon_rgba;
  int icon_size = 0;
  // The capability: which "<group>.<operation>" the page of a window may call.
  std::function<bool(std::string_view label, std::string_view group, std::string_view operation)> is_granted;
  std::function<bool(std::string_view url)> is_openable_url;
  // Persistent storage of the page; defaults to the user's data and cache
  // folders named after the application identifier.
  std::string data_directory;
  std::string cache_directory;
  // Single instance: a second start hands over to the first and ends.
  bool single_instance = true;
  // Whether that hand-over activates the running instance (its second-
  // instance handler runs) or the second start just ends.
  bool raise_running_instance = true;
  // When set, a second start activates this action of the running instance
  // (one added with `add_action`) instead of raising it, and ends.
  std::string hand_over_action;
};

// Our own commands, called on the UI thread.
using CommandHandler = std::function<CommandResult(std::string_view name, const Json& args)>;
// Called once on the UI thread once the loop runs and the window exists; an
// error text stops the process.
using SetupHandler = std::function<std::optional<std::string>(AppHandlePtr app)>;
// Called on the UI thread for window events; returning true on a close
// request keeps the window.
using WindowEventHandler = std::function<bool(Window& window, WindowEventKind kind)>;
// Called in the running instance when another start handed over to it.
using SecondInstanceHandler = std::function<void(AppHandlePtr app)>;

class WebviewApp {
 public:
  // Initialises GTK; nothing and an error text when that fails (no display).
  static std::unique_ptr<WebviewApp> create(WebviewAppOptions options, std::string* error);
  ~WebviewApp();
  WebviewApp(const WebviewApp&) = delete;
  WebviewApp& operator=(const WebviewApp&) = delete;

  AppHandlePtr handle() const;

  void set_command_handler(CommandHandler handler);
  void set_setup_handler(SetupHandler handler);
  void set_window_event_handler(WindowEventHandler handler);
  void set_second_instance_handler(SecondInstanceHandler handler);
  // An application action: other starts (and the desktop) can activate it
  // over the session bus; `handler` runs on the UI thread. Add before `run`.
  void add_action(const std::string& name, std::function<void(AppHandlePtr app)> handler);

  // The file of the page's local storage (the webview's SQLite file for the
  // page's origin), to read before the page runs.
  std::string page_local_storage_file() const;
  // The program's private data folder (the webview's storage lives in it).
  std::string data_directory() const;
  // The colour ("#rrggbb") the window and its webview show from their first
  // frame until the page paints, and a script run in the page before any of
  // its own (empty for none) that makes its first paint match. Before run();
  // an empty colour leaves GTK's own.
  void set_window_background(std::string colour, std::string page_start_script);
  // A style sheet added to the page's own, asked for once when the webview
  // is built (it may still be in the making on another thread until then);
  // empty for none. Before run().
  void set_page_start_style(std::function<std::string()> style);

  // Runs the event loop until `AppHandle::exit`; returns the exit status
  // once the shutdown above has run.
  // When another instance already runs, hands over to it and returns 0.
  // A failing setup handler makes it return after writing the error.
  int run();

  struct Impl;

 private:
  explicit WebviewApp(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillane
