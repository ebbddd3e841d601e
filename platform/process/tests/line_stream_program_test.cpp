#include "platform/process/line_stream_program.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace quillane {
namespace {

using namespace std::chrono_literals;
using Next = LineStreamProgram::Next;

TEST(LineStreamProgram, ReadsLinesThenTheEndAndTheExitStatus) {
  auto program = LineStreamProgram::start("printf", {"one\ntwo\n%s", "unfinished"});
  ASSERT_TRUE(program);
  std::string line;
  ASSERT_EQ(program->next_line(5s, &line), Next::Line);
  EXPECT_EQ(line, "one");
  ASSERT_EQ(program->next_line(5s, &line), Next::Line);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(program->next_line(5s, &line), Next::Ended);
  EXPECT_EQ(program->exit_status(), 0);

  auto failing = LineStreamProgram::start("false", {});
  ASSERT_TRUE(failing);
  EXPECT_EQ(failing->next_line(5s, &line), Next::Ended);
  EXPECT_EQ(failing->exit_status(), 1);
  EXPECT_FALSE(LineStreamProgram::start("quillane-no-such-program", {}));
}

TEST(LineStreamProgram, ArgumentsAreNotInterpretedByAShell) {
  auto program = LineStreamProgram::start("echo", {"$(id)", "`id`;", "*"});
  ASSERT_TRUE(program);
  std::string line;
  ASSERT_EQ(program->next_line(5s, &line), Next::Line);
  EXPECT_EQ(line, "$(id) `id`; *");
}

TEST(LineStreamProgram, WaitsWithinTheLimitAndTheProgramEndsWithTheObject) {
  auto program = LineStreamProgram::start("sleep", {"30"});
  ASSERT_TRUE(program);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(program->next_line(100ms, nullptr), Next::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(program->exit_status(), std::nullopt);
  program.reset();  // ends and reaps it; a leaked child would make this hang or linger
}

// The child is told to end when the thread that started it ends, so a watch
// never outlives the process that started it.
TEST(LineStreamProgram, TheProgramEndsWhenItsStartingThreadEnds) {
  int pid = 0;
  std::thread([&] {
    auto program = LineStreamProgram::start("sh", {"-c", "echo $$; exec sleep 30"});
    ASSERT_TRUE(program);
    std::string line;
    ASSERT_EQ(program->next_line(5s, &line), Next::Line);
    pid = std::stoi(line);
    program.release();  // left running on purpose
  }).join();
  ASSERT_GT(pid, 0);
  auto deadline = std::chrono::steady_clock::now() + 10s;
  bool gone = false;
  while (!gone && std::chrono::steady_clock::now() < deadline) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string content((std::istreambuf_iterator<char>(stat)), {});
    gone = content.empty() || content.find(") Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace quillane
