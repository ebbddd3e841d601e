#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace quillane {

// A value guarded by its own lock. A holder that fails (throws) while holding
// the lock marks the cell broken; from then on every access is refused, so the
// caller can skip its work instead of trusting a half-written value.
//
// Thread safety: any thread.
template <class T>
class LockedCell {
 public:
  LockedCell() = default;
  explicit LockedCell(T initial) : value_(std::move(initial)) {}
  LockedCell(const LockedCell&) = delete;
  LockedCell& operator=(const LockedCell&) = delete;

  // Runs `fn(value)` under the lock. Returns false without running it when the
  // lock is broken. An exception thrown by `fn` marks the lock broken and is
  // passed on.
  template <class F>
  bool with(F&& fn) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (broken_) return false;
    try {
      std::forward<F>(fn)(value_);
    } catch (...) {
      broken_ = true;
      throw;
    }
    return true;
  }

  // A copy of the value, or nothing when the lock is broken.
  std::optional<T> load() {
    std::optional<T> out;
    with([&](T& v) { out = v; });
    return out;
  }

  // Stores a value; false when the lock is broken.
  bool store(T v) {
    return with([&](T& cur) { cur = std::move(v); });
  }

  bool broken() {
    std::lock_guard<std::mutex> guard(mutex_);
    return broken_;
  }

  // For tests of the broken-lock paths.
  void mark_broken() {
    std::lock_guard<std::mutex> guard(mutex_);
    broken_ = true;
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool broken_ = false;
};

// The shared cells of the shell: reference-counted so that commands, handlers
// and worker threads can hold them at the same time.
using SharedFlag = std::shared_ptr<std::atomic<bool>>;
using SharedText = std::shared_ptr<LockedCell<std::string>>;
using SharedOptionalText = std::shared_ptr<LockedCell<std::optional<std::string>>>;
using SharedMillis = std::shared_ptr<std::atomic<std::uint64_t>>;

}  // namespace quillane
