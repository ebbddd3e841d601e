#pragma once

// Runs an outside program to completion: found by name on PATH and started
// directly (never through a shell), with standard input closed or fed from a
// pipe, its output captured or discarded, and a time limit after which it is
// killed. A run counts as successful only when the program started and exited
// with status 0.
//
// Thread safety: any thread. Each call is independent.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillane {

struct ProgramOptions {
  // Bytes written to the program's standard input, which is then closed.
  // Nothing: standard input is connected to /dev/null.
  std::optional<std::string> input;
  // False: standard output and standard error go to /dev/null. A program that
  // leaves a child behind holding them (wl-copy serving the clipboard) must be
  // run this way, or the run would wait for that child too.
  bool capture_output = true;
  // The program is killed when it has not exited within this time.
  std::chrono::milliseconds time_limit{5000};
  // Output beyond this many bytes (per stream) kills the program and fails
  // the run.
  std::size_t max_output_bytes = 64u * 1024u * 1024u;
};

struct ProgramRun {
  bool started = false;
  // The exit status when the program exited normally.
  std::optional<int> exit_status;
  bool timed_out = false;
  bool output_too_long = false;
  std::string standard_output;
  std::string standard_error;

  bool succeeded() const { return started && exit_status == 0 && !timed_out && !output_too_long; }
};

ProgramRun run_program(const std::string& name, const std::vector<std::string>& arguments,
                       const ProgramOptions& options = {});

}  // namespace quillane
