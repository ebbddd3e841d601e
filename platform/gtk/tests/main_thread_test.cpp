#include "platform/gtk/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quillane {
namespace {

// The test thread owns the default main context, as the running UI loop
// does; otherwise GLib runs a task posted from another thread right there.
class MainThread : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_main_context_acquire(nullptr));
    mark_main_thread();
  }
  void TearDown() override { g_main_context_release(nullptr); }
};

// Runs the default main context until `done` or a second has passed.
void iterate_until(const std::atomic<bool>& done) {
  const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
  while (!done.load() && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
}

TEST_F(MainThread, PostedTasksRunOnTheLoopInOrderAndAThrowingTaskEndsOnlyItself) {
  const auto ui_thread = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<bool> done{false};
  std::thread poster([&] {
    post_to_main_thread([&] {
      EXPECT_EQ(std::this_thread::get_id(), ui_thread);
      order.push_back(1);
    });
    post_to_main_thread([] { throw std::runtime_error("task failed"); });
    post_to_main_thread([&] {
      order.push_back(2);
      done = true;
    });
  });
  poster.join();
  iterate_until(done);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(MainThread, WaitingRunsAtOnceOnTheUiThreadAndGivesUpAfterTheTimeout) {
  EXPECT_TRUE(run_on_main_thread_and_wait([] { return true; }, std::chrono::milliseconds(0)));

  // From another thread with nobody iterating the loop: the wait times out
  // and the task still runs safely later.
  std::atomic<bool> ran{false};
  bool answer = true;
  std::thread waiter([&] {
    answer = run_on_main_thread_and_wait([&] { return ran = true; }, std::chrono::milliseconds(50));
  });
  waiter.join();
  EXPECT_FALSE(answer);
  iterate_until(ran);
  EXPECT_TRUE(ran);

  std::atomic<bool> answered{false};
  std::thread asker([&] {
    answer = run_on_main_thread_and_wait([] { return true; }, std::chrono::seconds(5));
    answered = true;
  });
  iterate_until(answered);
  asker.join();
  EXPECT_TRUE(answer);
}

}  // namespace
}  // namespace quillane
