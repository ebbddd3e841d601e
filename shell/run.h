#pragma once

namespace quillane {

// Builds and runs the application; returns the process's exit status once
// the event loop has ended. A failed start writes its message to standard
// error and ends the process with status 101.
int run();

}  // namespace quillane
