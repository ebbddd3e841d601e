#include "platform/gtk/main_thread.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace quillane {
namespace {

// Plain atomics: they are read by threads that may outlive any object.
std::atomic<bool> g_marked{false};
std::atomic<std::thread::id> g_main_id{};
std::atomic<bool> g_taking_work{true};

// A task on its way to the main loop. GLib hands it over under its own
// locks, which ThreadSanitizer cannot see; the release store and the acquire
// loads make the hand-off visible to it, and cost nothing otherwise.
struct PostedTask {
  explicit PostedTask(std::function<void()> task) : body(std::move(task)) { published.store(true, std::memory_order_release); }
  std::function<void()> body;
  std::atomic<bool> published{false};
};

gboolean run_task_cb(gpointer data) {
  auto* task = static_cast<PostedTask*>(data);
  (void)task->published.load(std::memory_order_acquire);
  // An exception must not unwind through the C main loop; a waiter sees the
  // task as one that never answered.
  try {
    task->body();
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

void free_task_cb(gpointer data) {
  auto* task = static_cast<PostedTask*>(data);
  (void)task->published.load(std::memory_order_acquire);
  delete task;
}

}  // namespace

void mark_main_thread() {
  g_main_id.store(std::this_thread::get_id());
  g_marked.store(true);
}

bool on_main_thread() { return g_marked.load() && std::this_thread::get_id() == g_main_id.load(); }

bool post_to_main_thread(std::function<void()> task) {
  if (!g_taking_work.load()) return false;
  auto* owned = new PostedTask(std::move(task));
  // An idle source on the default context is always queued. (Invoking on the
  // context would run the task right here whenever no thread owns the
  // context, as after the loop has ended.)
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_task_cb, owned, free_task_cb);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  return true;
}

void stop_posting_to_main_thread() { g_taking_work.store(false); }

bool main_thread_takes_work() { return g_taking_work.load(); }

}  // namespace quillane
