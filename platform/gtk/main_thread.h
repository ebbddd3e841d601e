#pragma once

// Work from any thread reaches the GLib main loop through these two calls.
// The posted closure is owned by the main loop source and freed with it, so
// nothing leaks when the loop ends before it runs.

#include <chrono>
#include <functional>

namespace quillane {

// Records the calling thread as the UI thread.
void mark_main_thread();
bool on_main_thread();

// Runs `task` on the main loop later. Any thread. An exception thrown by
// the task ends the task only.
void post_to_main_thread(std::function<void()> task);

// Runs `task` on the main loop and waits for its answer, at most `timeout`;
// on the main thread itself it runs at once. False on timeout.
bool run_on_main_thread_and_wait(const std::function<bool()>& task, std::chrono::milliseconds timeout);

}  // namespace quillane
