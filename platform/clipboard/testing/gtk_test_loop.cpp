/*
 * Wraps GTK's main loop for tests; quitting is posted like any other task, so gtk_main_quit runs
 * inside the loop.
 */
#include "platform/clipboard/testing/gtk_test_loop.h"

#include <gtk/gtk.h>

#include "platform/gtk/main_thread.h"

namespace quillane::testing {

bool init_gtk_test_loop() { return gtk_init_check(nullptr, nullptr); }

void run_gtk_test_loop() { gtk_main(); }

void quit_gtk_test_loop() {
  gtk_test_loop_dispatch()([] { gtk_main_quit(); });
}

MainLoopDispatch gtk_test_loop_dispatch() { return post_to_main_thread; }

}  // namespace quillane::testing
