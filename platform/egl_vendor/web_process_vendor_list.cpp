// The web process names this vendor as its only one.
//
// The webview's processes are started with this library preloaded (the
// window's process decides that, see webview_memory). In the web process,
// before any of its code runs and while it has one thread, it points the EGL
// dispatch library's vendor list at the file beside it that names it, so
// the web process finds a display without loading Mesa's driver. Other
// processes, and a web process whose user chose vendors, are left as they
// are.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kWebProcess = "WebKitWebProcess";
constexpr const char* kVendorList = "__EGL_VENDOR_LIBRARY_FILENAMES";
constexpr const char* kVendorFolders = "__EGL_VENDOR_LIBRARY_DIRS";
constexpr const char* kDescription = "quillane-egl-vendor.json";

__attribute__((constructor)) void name_this_vendor() {
  if (std::strcmp(program_invocation_short_name, kWebProcess) != 0) return;
  if (std::getenv(kVendorList) || std::getenv(kVendorFolders)) return;
  Dl_info self{};
  if (!dladdr(reinterpret_cast<void*>(&name_this_vendor), &self) || !self.dli_fname) return;
  std::string path = self.dli_fname;
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return;
  path.resize(slash + 1);
  path += kDescription;
  // Without its description the dispatch library would find no vendor at
  // all: the usual list stays.
  if (access(path.c_str(), R_OK) != 0) return;
  setenv(kVendorList, path.c_str(), 0);
}

}  // namespace
