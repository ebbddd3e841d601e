#include "platform/gtk/webview_memory.h"

#include <EGL/egl.h>
#include <dlfcn.h>
#include <glib.h>
#include <malloc.h>
#include <unistd.h>

namespace quillane {

namespace {

std::vector<std::string>& set_here() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

const char* const kWebviewLookupFirst = QUILLANE_WEBVIEW_LOOKUP_FIRST;

namespace {

constexpr const char* kPreload = "LD_PRELOAD";
constexpr const char* kEglVendorFile = QUILLANE_EGL_VENDOR_FILE;
constexpr const char* kEglVendorDescription = QUILLANE_EGL_VENDOR_DESCRIPTION;

// The libraries the webview's processes are started with, while the
// variable holds none for every other program.
std::string& preload_for_webview() {
  static std::string libraries;
  return libraries;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> webview_environment(const EnvironmentLookup& lookup,
                                                                     const std::string& lookup_first,
                                                                     const std::string& egl_vendor) {
  std::vector<std::pair<std::string, std::string>> out;
  auto unless_present = [&](const char* name, const std::string& value) {
    if (!lookup(name)) out.emplace_back(name, value);
  };
  unless_present("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // GTK's X11 backend otherwise asks GLX for its visuals while the display
  // opens.
  unless_present("GDK_GL", "disable");
  if (lookup(kPreload)) return out;
  // The web process binds every symbol of its libraries at start, about
  // 70,000, trying its libraries in turn for each; this list is where most
  // of them are found.
  std::string preload = lookup_first;
  // The environment as it will be once these variables are set.
  auto decided = [&](const std::string& name) -> std::optional<std::string> {
    for (const auto& [set, value] : out)
      if (set == name) return value;
    return lookup(name);
  };
  // Last, so that the loader finds every other symbol where it did. A path
  // the preload list cannot hold (it splits on spaces and colons) is left
  // out.
  bool vendor_fits = !egl_vendor.empty() && egl_vendor.find_first_of(" :\t\n") == std::string::npos;
  if (vendor_fits && draws_without_gl(decided) && !lookup("__EGL_VENDOR_LIBRARY_FILENAMES") &&
      !lookup("__EGL_VENDOR_LIBRARY_DIRS"))
    preload += (preload.empty() ? "" : " ") + egl_vendor;
  if (!preload.empty()) out.emplace_back(kPreload, preload);
  return out;
}

std::string egl_vendor_for(const std::string& program_folder, const std::string& installed_from_program) {
  if (program_folder.empty()) return {};
  auto complete = [](const std::string& folder) {
    return access((folder + "/" + kEglVendorFile).c_str(), R_OK) == 0 &&
           access((folder + "/" + kEglVendorDescription).c_str(), R_OK) == 0;
  };
  if (complete(program_folder)) return program_folder + "/" + kEglVendorFile;
  if (!installed_from_program.empty()) {
    std::string installed = program_folder + "/" + installed_from_program;
    if (complete(installed)) return installed + "/" + kEglVendorFile;
  }
  return {};
}

bool draws_without_gl(const EnvironmentLookup& lookup) {
  std::optional<std::string> dmabuf_off = lookup("WEBKIT_DISABLE_DMABUF_RENDERER");
  std::optional<std::string> gdk_gl = lookup("GDK_GL");
  return dmabuf_off && *dmabuf_off != "0" && gdk_gl && *gdk_gl == "disable";
}

namespace {

// The engine looks up the render device it hands the web process by opening
// an EGL display here, which loads the whole GL driver (Mesa's links LLVM,
// about 10 MB of it private to each process) and keeps it for the run. The
// same lookup is what first builds the engine's view of the display, and
// with it the engine starts following GTK's settings (the colour scheme,
// fonts, DPI) for its pages: naming the device in advance skips both, and a
// page then reads light on a dark desktop and never learns of a change. So
// the lookup stays and finds no EGL display instead: the EGL dispatch
// library reads its list of drivers once, at its first call, and that call
// is made here while the list names none. The device is then unknown, as
// under a software renderer anyway, and the web process draws into shared
// memory without it. The variable is put back at once, before any other
// thread or process starts, so the web process and every program started
// later read the list as it was.
void withhold_gl_driver() {
  // Never closed: the list is the library's own, kept while it is loaded.
  void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!egl) return;
  auto query_string = reinterpret_cast<PFNEGLQUERYSTRINGPROC>(dlsym(egl, "eglQueryString"));
  if (!query_string) return;
  constexpr const char* kDriverList = "__EGL_VENDOR_LIBRARY_FILENAMES";
  const char* user_value = g_getenv(kDriverList);
  std::optional<std::string> previous = user_value ? std::optional<std::string>(user_value) : std::nullopt;
  g_setenv(kDriverList, "/dev/null", TRUE);
  query_string(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (previous)
    g_setenv(kDriverList, previous->c_str(), TRUE);
  else
    g_unsetenv(kDriverList);
}

// The vendor for this program, found from its own file.
std::string program_egl_vendor() {
  gchar* program = g_file_read_link("/proc/self/exe", nullptr);
  if (!program) return {};
  gchar* folder = g_path_get_dirname(program);
  std::string found = egl_vendor_for(folder, QUILLANE_EGL_VENDOR_FROM_PROGRAM);
  g_free(folder);
  g_free(program);
  return found;
}

}  // namespace

void prepare_webview_memory() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  auto lookup = [](const std::string& name) -> std::optional<std::string> {
    const char* value = g_getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  for (const auto& [name, value] : webview_environment(lookup, kWebviewLookupFirst, program_egl_vendor())) {
    if (name == kPreload) {
      // Present but empty, which the loader ignores, until the webview's
      // processes start: a program started before them (GLib's bus
      // launcher, where there is no session bus) gets no preload either.
      // Adding the variable may move the environment, so it happens here,
      // on the only thread; later its value is only replaced.
      preload_for_webview() = value;
      g_setenv(name.c_str(), "", TRUE);
    } else {
      g_setenv(name.c_str(), value.c_str(), TRUE);
    }
    set_here().push_back(name);
  }
  if (draws_without_gl(lookup)) withhold_gl_driver();
}

void webview_processes_starting() {
  if (!preload_for_webview().empty()) g_setenv(kPreload, preload_for_webview().c_str(), TRUE);
}

void webview_processes_started() {
  if (!preload_for_webview().empty()) g_setenv(kPreload, "", TRUE);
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
