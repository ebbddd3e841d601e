#pragma once

// An active-window probe for unit tests: answers what the test set and counts
// the questions.

#include <optional>
#include <string>

#include "platform/x11/active_window.h"

namespace quillane::testing {

class FakeActiveWindowProbe : public ActiveWindowProbe {
 public:
  FakeActiveWindowProbe() = default;
  FakeActiveWindowProbe(std::optional<std::string> klass, std::optional<std::string> title)
      : window_class(std::move(klass)), window_title(std::move(title)) {}

  std::optional<std::string> active_window_class() override {
    ++class_queries;
    return window_class;
  }
  std::optional<std::string> active_window_title() override {
    ++title_queries;
    return window_title;
  }

  std::optional<std::uint64_t> active_window_pid() override { return window_pid; }

  std::optional<std::string> window_class;
  std::optional<std::string> window_title;
  std::optional<std::uint64_t> window_pid;
  int class_queries = 0;
  int title_queries = 0;
};

}  // namespace quillane::testing
