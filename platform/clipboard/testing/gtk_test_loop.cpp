#include "platform/clipboard/testing/gtk_test_loop.h"

#include <gtk/gtk.h>

namespace quillane::testing {

bool init_gtk_test_loop() { return gtk_init_check(nullptr, nullptr); }

void run_gtk_test_loop() { gtk_main(); }

void quit_gtk_test_loop() {
  gtk_test_loop_dispatch()([] { gtk_main_quit(); });
}

MainLoopDispatch gtk_test_loop_dispatch() {
  return [](std::function<void()> task) {
    auto* owned = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  };
}

}  // namespace quillane::testing
