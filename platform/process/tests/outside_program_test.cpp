#include "platform/process/outside_program.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quillane {
namespace {

using namespace std::chrono_literals;

TEST(OutsideProgram, SucceedsOnlyOnExitStatusZero) {
  EXPECT_TRUE(run_program("true", {}).succeeded());
  auto failed = run_program("false", {});
  EXPECT_TRUE(failed.started);
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_FALSE(failed.succeeded());
  auto missing = run_program("quillane-no-such-program", {});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.succeeded());
}

TEST(OutsideProgram, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  auto run = run_program("printf", {"%s|", "$(id) `id` ; a b", "*"});
  ASSERT_TRUE(run.succeeded());
  EXPECT_EQ(run.standard_output, "$(id) `id` ; a b|*|");
}

TEST(OutsideProgram, StandardInputIsClosedOrFedFromAPipe) {
  auto closed = run_program("cat", {}, {.time_limit = 2000ms});
  ASSERT_TRUE(closed.succeeded());
  EXPECT_EQ(closed.standard_output, "");

  std::string big(3 * 1024 * 1024, 'x');
  big += "end";
  auto piped = run_program("cat", {}, {.input = big});
  ASSERT_TRUE(piped.succeeded());
  EXPECT_EQ(piped.standard_output, big);
}

TEST(OutsideProgram, CapturesStandardErrorApart) {
  auto run = run_program("sh", {"-c", "echo out; echo err >&2; exit 3"});
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.standard_output, "out\n");
  EXPECT_EQ(run.standard_error, "err\n");
}

TEST(OutsideProgram, AProgramThatHangsIsKilledAtTheTimeLimit) {
  auto start = std::chrono::steady_clock::now();
  auto run = run_program("sleep", {"30"}, {.time_limit = 300ms});
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(run.timed_out);
  EXPECT_FALSE(run.succeeded());
  EXPECT_LT(took, 5s);

  // A program that never reads its input does not hang the writer either.
  auto stuck = run_program("sleep", {"30"}, {.input = std::string(4 * 1024 * 1024, 'y'), .time_limit = 300ms});
  EXPECT_TRUE(stuck.timed_out);
}

TEST(OutsideProgram, AProgramThatStopsReadingIsNotAFailureOfTheWriter) {
  // `true` exits without reading; the write fails with EPIPE, which is ignored,
  // and the process survives SIGPIPE.
  auto run = run_program("true", {}, {.input = std::string(4 * 1024 * 1024, 'z')});
  EXPECT_TRUE(run.succeeded());
}

TEST(OutsideProgram, OutputBeyondTheLimitFailsTheRun) {
  auto run = run_program("head", {"-c", "100000", "/dev/zero"}, {.max_output_bytes = 1000});
  EXPECT_TRUE(run.output_too_long);
  EXPECT_FALSE(run.succeeded());
}

TEST(OutsideProgram, DiscardedOutputDoesNotWaitForAChildLeftBehind) {
  // Like wl-copy: the program exits while a child it leaves holds its output.
  auto start = std::chrono::steady_clock::now();
  auto run = run_program("sh", {"-c", "sleep 5 & exit 0"}, {.capture_output = false, .time_limit = 3000ms});
  EXPECT_TRUE(run.succeeded());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
}  // namespace quillane
