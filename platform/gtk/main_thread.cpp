#include "platform/gtk/main_thread.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace quillane {
namespace {

std::atomic<bool> g_marked{false};
std::thread::id g_main_id;

struct Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  bool result = false;
};

}  // namespace

void mark_main_thread() {
  g_main_id = std::this_thread::get_id();
  g_marked.store(true);
}

bool on_main_thread() { return g_marked.load() && std::this_thread::get_id() == g_main_id; }

void post_to_main_thread(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        // An exception must not unwind through the C main loop; the task's
        // own waiters see it as a task that never answered.
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
        }
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool run_on_main_thread_and_wait(const std::function<bool()>& task, std::chrono::milliseconds timeout) {
  if (on_main_thread()) return task();
  auto waiter = std::make_shared<Waiter>();
  // The task is copied: a caller that gave up waiting may be gone when it runs.
  post_to_main_thread([waiter, task] {
    bool result = task();
    std::lock_guard<std::mutex> guard(waiter->mutex);
    waiter->done = true;
    waiter->result = result;
    waiter->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(waiter->mutex);
  if (!waiter->cv.wait_for(lock, timeout, [&] { return waiter->done; })) return false;
  return waiter->result;
}

}  // namespace quillane
