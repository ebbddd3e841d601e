#pragma once

// A bare GTK main loop for test programs that exercise the real clipboard
// without the application framework.
//
// Thread safety: init and run on the thread that becomes the UI thread;
// dispatch and quit from any thread.

#include "platform/clipboard/gtk_clipboard.h"

namespace quillane::testing {

// Initialises GTK on the display of the environment; false without one.
bool init_gtk_test_loop();
// Runs the main loop until quit_gtk_test_loop.
void run_gtk_test_loop();
void quit_gtk_test_loop();
// Posts tasks onto that loop.
MainLoopDispatch gtk_test_loop_dispatch();

}  // namespace quillane::testing
