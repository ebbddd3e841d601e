#include "platform/gtk/webview_memory.h"

#include <glib.h>
#include <malloc.h>

namespace quillane {

namespace {

std::vector<std::string>& set_here() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> webview_environment(const EnvironmentLookup& lookup) {
  std::vector<std::pair<std::string, std::string>> out;
  auto unless_present = [&](const char* name, const char* value) {
    if (!lookup(name)) out.emplace_back(name, value);
  };
  unless_present("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // GTK's X11 backend otherwise asks GLX for its visuals while the display
  // opens.
  unless_present("GDK_GL", "disable");
  // The engine still opens an EGL display here once, to look up the render
  // device it hands the web process. Naming the device instead
  // (WEBKIT_WEB_RENDER_DEVICE_FILE) spares this process the GL driver, but
  // then a page that follows the desktop's colour scheme reads "light" on a
  // dark desktop at its start, so the lookup stays.
  return out;
}

void prepare_webview_memory() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  auto lookup = [](const std::string& name) -> std::optional<std::string> {
    const char* value = g_getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  for (const auto& [name, value] : webview_environment(lookup)) {
    g_setenv(name.c_str(), value.c_str(), TRUE);
    set_here().push_back(name);
  }
}

const std::vector<std::string>& webview_only_variables() { return set_here(); }

void release_heap_after_load() {
  // Later than the load itself: the first frames and the page's first
  // messages still allocate and free around it.
  g_timeout_add_seconds(3, +[](gpointer) -> gboolean {
    malloc_trim(0);
    return G_SOURCE_REMOVE;
  }, nullptr);
}

}  // namespace quillane
