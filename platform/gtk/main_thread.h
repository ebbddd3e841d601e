#pragma once

// Work from any thread reaches the GLib main loop through these calls. A
// posted task is owned by the main loop's source and freed with it, so
// nothing leaks when the loop ends before it runs; it is always queued, never
// run on the posting thread.
//
// A task handed to the main thread owns what it uses. A question that a
// caller waits for with a time limit is a plain function (it cannot capture)
// together with the value it works on, which is moved into state the task
// shares with the caller: a caller that stops waiting leaves nothing behind
// that the task could still reach.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillane {

// Records the calling thread as the UI thread.
void mark_main_thread();
bool on_main_thread();

// Runs `task` on the main loop later. Any thread. An exception thrown by the
// task ends the task only. False, with the task dropped on the calling
// thread, once the main loop has stopped taking work.
bool post_to_main_thread(std::function<void()> task);

// The quit sequence: from now on nothing more is posted and every later post
// answers false; tasks already queued still run if the loop gets to them.
// Called on the UI thread when the application shuts down.
void stop_posting_to_main_thread();
bool main_thread_takes_work();

// Runs `question(input)` on the main loop and waits for its answer, at most
// `timeout`; on the main thread itself it runs at once. Nothing when the wait
// timed out, the loop takes no more work, or the question threw.
//
// `question` must not capture: pass what it needs as `input`, by value.
template <class Question, class Input>
auto ask_main_thread(Question question, Input input, std::chrono::milliseconds timeout)
    -> std::optional<std::invoke_result_t<Question, Input&>> {
  using Answer = std::invoke_result_t<Question, Input&>;
  static_assert(std::is_convertible_v<Question, Answer (*)(Input&)>,
                "a question for the main thread may not capture: pass what it needs as its input");
  static_assert(!std::is_reference_v<Input> && !std::is_pointer_v<Input>,
                "a question for the main thread owns its input");
  Answer (*const ask)(Input&) = question;
  if (on_main_thread()) {
    try {
      return ask(input);
    } catch (...) {
      return std::nullopt;
    }
  }
  struct Shared {
    explicit Shared(Input value) : input(std::move(value)) {}
    Input input;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::optional<Answer> answer;
  };
  auto shared = std::make_shared<Shared>(std::move(input));
  const bool posted = post_to_main_thread([shared, ask] {
    std::optional<Answer> answer;
    try {
      answer = ask(shared->input);
    } catch (...) {
    }
    std::lock_guard<std::mutex> guard(shared->mutex);
    shared->answer = std::move(answer);
    shared->done = true;
    shared->answered.notify_all();
  });
  if (!posted) return std::nullopt;
  std::unique_lock<std::mutex> lock(shared->mutex);
  if (!shared->answered.wait_for(lock, timeout, [&shared] { return shared->done; })) return std::nullopt;
  return std::move(shared->answer);
}

}  // namespace quillane
