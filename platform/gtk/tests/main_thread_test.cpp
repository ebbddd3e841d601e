#include "platform/gtk/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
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

struct Counter {
  std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
  std::string text;
};

TEST_F(MainThread, AQuestionRunsAtOnceOnTheUiThreadAndIsAnsweredFromAnother) {
  Counter counter{.text = "on the UI thread"};
  auto here = ask_main_thread([](Counter& c) { return c.text.size(); }, counter, std::chrono::milliseconds(0));
  EXPECT_EQ(here, std::optional<std::size_t>(16));

  std::optional<std::string> answer;
  std::atomic<bool> answered{false};
  std::thread asker([&] {
    answer = ask_main_thread([](Counter& c) { return c.text + " answered"; }, Counter{.text = "asked"},
                             std::chrono::seconds(5));
    answered = true;
  });
  iterate_until(answered);
  asker.join();
  EXPECT_EQ(answer, std::optional<std::string>("asked answered"));

  auto thrown = ask_main_thread([](Counter&) -> int { throw std::runtime_error("no"); }, counter,
                                std::chrono::milliseconds(0));
  EXPECT_FALSE(thrown);
}

// The UI loop is busy past the caller's limit: the caller gives up and its
// frame is gone when the question finally runs. The question works only on
// what it owns (under AddressSanitizer a question that reached into the
// caller's frame is reported as a stack use after return).
TEST_F(MainThread, AQuestionThatOutlivesItsCallerTouchesOnlyWhatItOwns) {
  Counter counter;
  std::optional<int> answer = 1;
  std::thread asker([&] {
    std::string local = "a string that lives in the caller's frame";
    answer = ask_main_thread(
        [](Counter& c) {
          c.text.assign(4096, 'x');
          return ++*c.runs;
        },
        Counter{counter.runs, local}, std::chrono::milliseconds(50));
  });
  asker.join();  // the caller's frame is gone; the loop has not run yet
  EXPECT_FALSE(answer);
  const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC;
  while (counter.runs->load() == 0 && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(counter.runs->load(), 1);
}

// Once the quit sequence has stopped posting, nothing more is queued or run,
// a question answers at once, and a posted task is freed on the caller.
TEST_F(MainThread, AfterPostingStopsNothingIsQueuedAndQuestionsAnswerAtOnce) {
  ASSERT_TRUE(main_thread_takes_work());
  stop_posting_to_main_thread();
  EXPECT_FALSE(main_thread_takes_work());
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  EXPECT_FALSE(post_to_main_thread([held = std::move(held)] { FAIL() << "ran after posting stopped"; }));
  EXPECT_TRUE(watch.expired());

  std::optional<int> answer = 1;
  std::thread asker([&] {
    answer = ask_main_thread([](Counter& c) { return ++*c.runs; }, Counter{}, std::chrono::seconds(30));
  });
  asker.join();  // returned without the 30 s wait
  EXPECT_FALSE(answer);
  EXPECT_FALSE(g_main_context_pending(nullptr));
}

}  // namespace
}  // namespace quillane
