#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  quillane::CommandLine line = quillane::parse_command_line(args);
  switch (line.action) {
    case quillane::CommandLineAction::ShowHelp:
      std::fputs(quillane::help_text().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case quillane::CommandLineAction::ShowVersion:
      std::fputs(quillane::version_text().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case quillane::CommandLineAction::Fail:
      std::fputs(quillane::usage_error_text(line.error).c_str(), stderr);
      return quillane::kUsageErrorStatus;
    case quillane::CommandLineAction::Run:
      break;
  }
  // Large buffers (a clipboard picture, its pixels, its data URL) go back to
  // the system as soon as they are freed instead of staying in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // The shell's threads (the watcher, the listeners, the shortcut's, GLib's
  // pool) allocate little and seldom at once; an arena of their own each
  // would only hold on to what they freed.
  mallopt(M_ARENA_MAX, 2);
  quillane::run(line.options);
}
