/*
 * Stands in for the running application behind the AppHandle and Window interfaces. Emitted events
 * go into a list that tests copy out or wait on; window operations change plain flags and add
 * their name to a call log. The handle and its window have separate mutexes, so worker threads can
 * emit while the test thread looks on.
 */
#pragma once

// An in-memory application for unit tests: it records every emitted event and
// keeps the state of a fake main window, so tests observe exactly what would
// reach the page and the window manager.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/app_handle.h"

namespace quillane::testing {

struct RecordedEvent {
  std::string name;
  Json payload;
};

class FakeWindow : public Window {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  bool show() override { return record("show", [&] { visible = true; }); }
  // Hiding drops the focus as well, and show() does not bring it back; that takes set_focus().
  bool hide() override { return record("hide", [&] { visible = false; focused = false; }); }
  bool unminimize() override { return record("unminimize", [&] { minimized = false; }); }
  bool set_focus() override { return record("set_focus", [&] { focused = true; }); }
  std::optional<bool> is_visible() override {
    std::lock_guard<std::mutex> g(mutex);
    if (fail_queries) return std::nullopt;
    return visible;
  }
  std::optional<bool> is_focused() override {
    std::lock_guard<std::mutex> g(mutex);
    if (fail_queries) return std::nullopt;
    return focused;
  }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> g(mutex);
    return calls_;
  }

  std::mutex mutex;
  bool visible = true;
  bool focused = true;
  bool minimized = false;
  bool fail_queries = false;
  bool fail_operations = false;

 private:
  template <class F>
  bool record(const char* name, F&& apply) {
    // The name is logged before the failure switch is checked, so calls() shows refused attempts
    // too. `apply` runs under the mutex and must not call a locking method of this window.
    std::lock_guard<std::mutex> g(mutex);
    calls_.push_back(name);
    if (fail_operations) return false;
    apply();
    return true;
  }
  std::string label_;
  std::vector<std::string> calls_;
};

class FakeAppHandle : public AppHandle {
 public:
  FakeAppHandle() : main_(std::make_shared<FakeWindow>(std::string(kMainWindowLabel))) {}

  bool emit(std::string_view event, const Json& payload) override {
    {
      std::lock_guard<std::mutex> g(mutex_);
      events_.push_back({std::string(event), payload});
    }
    // The inner block has released the mutex by now, so a woken wait_for_events() can take it at
    // once.
    cv_.notify_all();
    return true;
  }
  std::shared_ptr<Window> get_window(std::string_view label) override {
    if (label == kMainWindowLabel && has_main_window) return main_;
    return nullptr;
  }
  void exit(int status) override {
    std::lock_guard<std::mutex> g(mutex_);
    exit_status_ = status;
  }
  // Runs the task immediately on the calling thread, so its effects are in place when dispatch()
  // returns.
  void dispatch(std::function<void()> task) override { task(); }

  std::vector<RecordedEvent> events() {
    std::lock_guard<std::mutex> g(mutex_);
    return events_;
  }
  std::vector<RecordedEvent> events_named(std::string_view name) {
    std::vector<RecordedEvent> out;
    for (auto& e : events())
      if (e.name == name) out.push_back(e);
    return out;
  }
  void clear_events() {
    std::lock_guard<std::mutex> g(mutex_);
    events_.clear();
  }
  // Waits until at least `count` events are recorded; false on timeout.
  bool wait_for_events(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(mutex_);
    // The list is checked before sleeping, so events recorded earlier count. After clear_events(),
    // a wait for 2 needs two new events.
    return cv_.wait_for(g, timeout, [&] { return events_.size() >= count; });
  }
  std::optional<int> exit_status() {
    std::lock_guard<std::mutex> g(mutex_);
    return exit_status_;
  }
  FakeWindow& main_window() { return *main_; }

  // When false, get_window() finds nothing, while main_window() still reaches the object.
  bool has_main_window = true;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<RecordedEvent> events_;
  std::optional<int> exit_status_;
  std::shared_ptr<FakeWindow> main_;
};

}  // namespace quillane::testing
