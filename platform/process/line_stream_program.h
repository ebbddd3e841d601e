#pragma once

// A long-running outside program whose standard output is read line by line
// (wl-paste --watch, which prints one line per clipboard offer). Found by name
// on PATH and started directly, never through a shell, with standard input
// and standard error on /dev/null.
//
// The program is ended with SIGTERM when the object goes, and also when the
// thread that started it ends (so also when this process ends, however it
// ends): a watcher left behind would outlive us on the user's desktop.
//
// Thread safety: one thread at a time; start it on a thread that lives as
// long as the program should (a detached worker thread).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillane {

class LineStreamProgram {
 public:
  // Nothing when the program is not on PATH or cannot be started.
  static std::unique_ptr<LineStreamProgram> start(const std::string& name, const std::vector<std::string>& arguments);
  ~LineStreamProgram();
  LineStreamProgram(const LineStreamProgram&) = delete;
  LineStreamProgram& operator=(const LineStreamProgram&) = delete;

  enum class Next {
    Line,     // `line` holds the next line, without its LF
    TimedOut, // nothing within the time given
    Ended,    // the program closed its output or exited
  };
  // Waits for the next complete line; nothing as time limit waits for ever.
  // A line longer than 64 KiB is cut there.
  Next next_line(std::optional<std::chrono::milliseconds> limit, std::string* line);

  // The exit status once the program has ended (after Next::Ended); nothing
  // while it runs or when a signal ended it.
  std::optional<int> exit_status();

 private:
  LineStreamProgram(int pid, int output_fd) : pid_(pid), output_fd_(output_fd) {}
  bool reap(bool wait);

  int pid_ = -1;
  int output_fd_ = -1;
  bool reaped_ = false;
  std::optional<int> status_;
  std::string buffer_;
};

}  // namespace quillane
