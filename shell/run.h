#pragma once

#include "shell/command_line.h"

namespace quillane {

// Builds and runs the application, and ends the process with its exit
// status once the event loop and the shutdown have run; it does not return.
// A failed start writes its message to standard error and ends the process
// with status 101. A start while another instance runs hands over to it: that
// instance's window comes up, unless this start asked to stay hidden.
[[noreturn]] void run(const StartOptions& start = {});

}  // namespace quillane
