#include "platform/gtk/webview_memory.h"

#include <glib.h>
#include <malloc.h>

namespace quillane {

void prepare_webview_memory() { g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE); }

void release_heap_after_load() {
  // Later than the load itself: the first frames and the page's first
  // messages still allocate and free around it.
  g_timeout_add_seconds(3, +[](gpointer) -> gboolean {
    malloc_trim(0);
    return G_SOURCE_REMOVE;
  }, nullptr);
}

}  // namespace quillane
