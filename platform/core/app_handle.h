#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/json.h"

namespace quillane {

// A window of the application, found by its label. Every operation is carried
// out on the UI thread; called from another thread it waits for the result.
// Operations report failure instead of throwing.
//
// Thread safety: any thread.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual bool show() = 0;
  virtual bool hide() = 0;
  virtual bool unminimize() = 0;
  virtual bool set_focus() = 0;
  // Nothing when the question could not be answered.
  virtual std::optional<bool> is_visible() = 0;
  virtual std::optional<bool> is_focused() = 0;
};

// Where events for the page go. The page is the only listener.
//
// Thread safety: any thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Broadcasts `event` with `payload`. False when the event could not be
  // queued; every caller ignores that.
  virtual bool emit(std::string_view event, const Json& payload) = 0;
};

// The running application as commands, handlers and worker threads see it.
// Each worker thread keeps its own reference.
//
// Thread safety: any thread.
class AppHandle : public EventSink {
 public:
  // The window with this label, or nullptr when there is none.
  virtual std::shared_ptr<Window> get_window(std::string_view label) = 0;
  // Asks the event loop to end; the process exits with `status`.
  virtual void exit(int status) = 0;
  // Runs `task` on the UI thread, later; never runs it after teardown.
  virtual void dispatch(std::function<void()> task) = 0;
};

using AppHandlePtr = std::shared_ptr<AppHandle>;

// The window events the shell reacts to; everything else arrives as Other.
enum class WindowEventKind { CloseRequested, FocusGained, FocusLost, Other };

// The label of the one window of the program.
inline constexpr std::string_view kMainWindowLabel = "main";

}  // namespace quillane
