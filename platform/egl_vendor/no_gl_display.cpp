// An EGL vendor for the dispatch library (glvnd) that has a display and no GL.
//
// The web process opens a surfaceless EGL display at start and stops
// without one, even though it draws the page on the CPU and never makes a
// context. Mesa's driver answers that with its whole GL stack (LLVM among
// it). This vendor answers with a display that initialises, reports no
// configs and refuses every context and surface with the error EGL gives
// for them, so anything that does ask for GL is told it has none.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <glvnd/libeglabi.h>

#include <atomic>
#include <cstring>

namespace {

// The one display: its address is its handle.
struct Display {
  std::atomic<bool> initialized{false};
};
Display the_display;

constexpr const char* kPlatformExtensions = "EGL_MESA_platform_surfaceless";
// The dispatch library itself serves eglGetPlatformDisplayEXT and names it
// to programs only where a vendor does.
constexpr const char* kClientExtensions = "EGL_EXT_platform_base EGL_MESA_platform_surfaceless";

thread_local EGLint last_error = EGL_SUCCESS;

template <typename T>
T fail(EGLint error, T value) {
  last_error = error;
  return value;
}

EGLBoolean succeed() {
  last_error = EGL_SUCCESS;
  return EGL_TRUE;
}

// EGL_SUCCESS when the display is ours and, where asked, initialised.
EGLint display_error(EGLDisplay dpy, bool needs_initialized = true) {
  if (dpy != static_cast<EGLDisplay>(&the_display)) return EGL_BAD_DISPLAY;
  if (needs_initialized && !the_display.initialized.load()) return EGL_NOT_INITIALIZED;
  return EGL_SUCCESS;
}

// For a call on an object the display cannot have made: the display's own
// error comes first, then `error`.
template <typename T>
T refuse(EGLDisplay dpy, EGLint error, T value) {
  EGLint display = display_error(dpy);
  return fail(display != EGL_SUCCESS ? display : error, value);
}

EGLBoolean EGLAPIENTRY initialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
  if (EGLint error = display_error(dpy, false); error != EGL_SUCCESS) return fail(error, EGL_FALSE);
  the_display.initialized.store(true);
  if (major) *major = 1;
  if (minor) *minor = 4;
  return succeed();
}

EGLBoolean EGLAPIENTRY terminate(EGLDisplay dpy) {
  if (EGLint error = display_error(dpy, false); error != EGL_SUCCESS) return fail(error, EGL_FALSE);
  the_display.initialized.store(false);
  return succeed();
}

const char* EGLAPIENTRY query_string(EGLDisplay dpy, EGLint name) {
  if (dpy == EGL_NO_DISPLAY) {
    if (name == EGL_EXTENSIONS) {
      last_error = EGL_SUCCESS;
      return kClientExtensions;
    }
    return fail(EGL_BAD_DISPLAY, static_cast<const char*>(nullptr));
  }
  if (EGLint error = display_error(dpy); error != EGL_SUCCESS) return fail(error, static_cast<const char*>(nullptr));
  last_error = EGL_SUCCESS;
  switch (name) {
    case EGL_VENDOR:
      return "Quillane (no GL)";
    case EGL_VERSION:
      return "1.4";
    case EGL_EXTENSIONS:
      return "";
    case EGL_CLIENT_APIS:
      return "OpenGL_ES";
    default:
      return fail(EGL_BAD_PARAMETER, static_cast<const char*>(nullptr));
  }
}

// No configs: a choice or a listing finds none.
EGLBoolean EGLAPIENTRY choose_config(EGLDisplay dpy, const EGLint*, EGLConfig*, EGLint, EGLint* num_config) {
  if (EGLint error = display_error(dpy); error != EGL_SUCCESS) return fail(error, EGL_FALSE);
  if (!num_config) return fail(EGL_BAD_PARAMETER, EGL_FALSE);
  *num_config = 0;
  return succeed();
}

EGLBoolean EGLAPIENTRY get_configs(EGLDisplay dpy, EGLConfig*, EGLint, EGLint* num_config) {
  return choose_config(dpy, nullptr, nullptr, 0, num_config);
}

EGLBoolean EGLAPIENTRY get_config_attrib(EGLDisplay dpy, EGLConfig, EGLint, EGLint*) {
  return refuse(dpy, EGL_BAD_CONFIG, EGL_FALSE);
}

// Every context and surface needs a config, and there is none.
EGLContext EGLAPIENTRY create_context(EGLDisplay dpy, EGLConfig, EGLContext, const EGLint*) {
  return refuse(dpy, EGL_BAD_CONFIG, EGL_NO_CONTEXT);
}

EGLSurface EGLAPIENTRY create_window_surface(EGLDisplay dpy, EGLConfig, EGLNativeWindowType, const EGLint*) {
  return refuse(dpy, EGL_BAD_CONFIG, EGL_NO_SURFACE);
}

EGLSurface EGLAPIENTRY create_pixmap_surface(EGLDisplay dpy, EGLConfig, EGLNativePixmapType, const EGLint*) {
  return refuse(dpy, EGL_BAD_CONFIG, EGL_NO_SURFACE);
}

EGLSurface EGLAPIENTRY create_pbuffer_surface(EGLDisplay dpy, EGLConfig, const EGLint*) {
  return refuse(dpy, EGL_BAD_CONFIG, EGL_NO_SURFACE);
}

EGLSurface EGLAPIENTRY create_pbuffer_from_client_buffer(EGLDisplay dpy, EGLenum, EGLClientBuffer, EGLConfig,
                                                         const EGLint*) {
  return refuse(dpy, EGL_BAD_CONFIG, EGL_NO_SURFACE);
}

EGLBoolean EGLAPIENTRY destroy_context(EGLDisplay dpy, EGLContext) { return refuse(dpy, EGL_BAD_CONTEXT, EGL_FALSE); }

EGLBoolean EGLAPIENTRY query_context(EGLDisplay dpy, EGLContext, EGLint, EGLint*) {
  return refuse(dpy, EGL_BAD_CONTEXT, EGL_FALSE);
}

EGLBoolean EGLAPIENTRY destroy_surface(EGLDisplay dpy, EGLSurface) { return refuse(dpy, EGL_BAD_SURFACE, EGL_FALSE); }

EGLBoolean EGLAPIENTRY query_surface(EGLDisplay dpy, EGLSurface, EGLint, EGLint*) {
  return refuse(dpy, EGL_BAD_SURFACE, EGL_FALSE);
}

EGLBoolean EGLAPIENTRY surface_attrib(EGLDisplay dpy, EGLSurface, EGLint, EGLint) {
  return refuse(dpy, EGL_BAD_SURFACE, EGL_FALSE);
}

EGLBoolean EGLAPIENTRY swap_buffers(EGLDisplay dpy, EGLSurface) { return refuse(dpy, EGL_BAD_SURFACE, EGL_FALSE); }

EGLBoolean EGLAPIENTRY copy_buffers(EGLDisplay dpy, EGLSurface, EGLNativePixmapType) {
  return refuse(dpy, EGL_BAD_SURFACE, EGL_FALSE);
}

EGLBoolean EGLAPIENTRY bind_tex_image(EGLDisplay dpy, EGLSurface, EGLint) {
  return refuse(dpy, EGL_BAD_SURFACE, EGL_FALSE);
}

EGLBoolean EGLAPIENTRY release_tex_image(EGLDisplay dpy, EGLSurface, EGLint) {
  return refuse(dpy, EGL_BAD_SURFACE, EGL_FALSE);
}

// Releasing the current context always works, for nothing is ever current;
// making anything current cannot.
EGLBoolean EGLAPIENTRY make_current(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext context) {
  if (EGLint error = display_error(dpy, false); error != EGL_SUCCESS) return fail(error, EGL_FALSE);
  if (context == EGL_NO_CONTEXT && draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE) return succeed();
  if (context == EGL_NO_CONTEXT) return fail(EGL_BAD_MATCH, EGL_FALSE);
  return refuse(dpy, EGL_BAD_CONTEXT, EGL_FALSE);
}

// No context is current on any thread.
EGLBoolean EGLAPIENTRY swap_interval(EGLDisplay dpy, EGLint) { return refuse(dpy, EGL_BAD_CONTEXT, EGL_FALSE); }

EGLBoolean EGLAPIENTRY wait_gl() { return succeed(); }
EGLBoolean EGLAPIENTRY wait_native(EGLint) { return succeed(); }
EGLBoolean EGLAPIENTRY wait_client() { return succeed(); }
EGLBoolean EGLAPIENTRY release_thread() { return succeed(); }

EGLint EGLAPIENTRY get_error() {
  EGLint error = last_error;
  last_error = EGL_SUCCESS;
  return error;
}

struct Entry {
  const char* name;
  void* function;
};

#define QUILLANE_EGL_ENTRY(name, function) {name, reinterpret_cast<void*>(&function)}
const Entry kEntries[] = {
    QUILLANE_EGL_ENTRY("eglInitialize", initialize),
    QUILLANE_EGL_ENTRY("eglTerminate", terminate),
    QUILLANE_EGL_ENTRY("eglQueryString", query_string),
    QUILLANE_EGL_ENTRY("eglChooseConfig", choose_config),
    QUILLANE_EGL_ENTRY("eglGetConfigs", get_configs),
    QUILLANE_EGL_ENTRY("eglGetConfigAttrib", get_config_attrib),
    QUILLANE_EGL_ENTRY("eglCreateContext", create_context),
    QUILLANE_EGL_ENTRY("eglCreateWindowSurface", create_window_surface),
    QUILLANE_EGL_ENTRY("eglCreatePixmapSurface", create_pixmap_surface),
    QUILLANE_EGL_ENTRY("eglCreatePbufferSurface", create_pbuffer_surface),
    QUILLANE_EGL_ENTRY("eglCreatePbufferFromClientBuffer", create_pbuffer_from_client_buffer),
    QUILLANE_EGL_ENTRY("eglDestroyContext", destroy_context),
    QUILLANE_EGL_ENTRY("eglQueryContext", query_context),
    QUILLANE_EGL_ENTRY("eglDestroySurface", destroy_surface),
    QUILLANE_EGL_ENTRY("eglQuerySurface", query_surface),
    QUILLANE_EGL_ENTRY("eglSurfaceAttrib", surface_attrib),
    QUILLANE_EGL_ENTRY("eglSwapBuffers", swap_buffers),
    QUILLANE_EGL_ENTRY("eglCopyBuffers", copy_buffers),
    QUILLANE_EGL_ENTRY("eglBindTexImage", bind_tex_image),
    QUILLANE_EGL_ENTRY("eglReleaseTexImage", release_tex_image),
    QUILLANE_EGL_ENTRY("eglMakeCurrent", make_current),
    QUILLANE_EGL_ENTRY("eglSwapInterval", swap_interval),
    QUILLANE_EGL_ENTRY("eglWaitGL", wait_gl),
    QUILLANE_EGL_ENTRY("eglWaitNative", wait_native),
    QUILLANE_EGL_ENTRY("eglWaitClient", wait_client),
    QUILLANE_EGL_ENTRY("eglReleaseThread", release_thread),
    QUILLANE_EGL_ENTRY("eglGetError", get_error),
};
#undef QUILLANE_EGL_ENTRY

// EGL functions and GL functions alike: only the ones above exist.
void* get_proc_address(const char* name) {
  if (!name) return nullptr;
  for (const Entry& entry : kEntries)
    if (std::strcmp(entry.name, name) == 0) return entry.function;
  return nullptr;
}

// The surfaceless platform only, on its one native display.
EGLDisplay get_platform_display(EGLenum platform, void* native_display, const EGLAttrib* attributes) {
  if (platform != EGL_PLATFORM_SURFACELESS_MESA) return fail(EGL_BAD_PARAMETER, EGL_NO_DISPLAY);
  if (native_display != EGL_DEFAULT_DISPLAY) return fail(EGL_BAD_PARAMETER, EGL_NO_DISPLAY);
  if (attributes && attributes[0] != EGL_NONE) return fail(EGL_BAD_ATTRIBUTE, EGL_NO_DISPLAY);
  last_error = EGL_SUCCESS;
  return static_cast<EGLDisplay>(&the_display);
}

EGLBoolean get_supports_api(EGLenum api) { return api == EGL_OPENGL_ES_API ? EGL_TRUE : EGL_FALSE; }

const char* get_vendor_string(int name) {
  return name == __EGL_VENDOR_STRING_PLATFORM_EXTENSIONS ? kPlatformExtensions : nullptr;
}

// No display extensions, so nothing for the dispatch library to route.
void* get_dispatch_address(const char*) { return nullptr; }
void set_dispatch_index(const char*, int) {}

}  // namespace

extern "C" __attribute__((visibility("default"))) EGLBoolean __egl_Main(uint32_t version, const __EGLapiExports*,
                                                                         __EGLvendorInfo*,
                                                                         __EGLapiImports* imports) {
  if (EGL_VENDOR_ABI_GET_MAJOR_VERSION(version) != EGL_VENDOR_ABI_MAJOR_VERSION || !imports) return EGL_FALSE;
  // Only the fields every version of the interface has; the dispatch
  // library hands them over zeroed.
  imports->getPlatformDisplay = get_platform_display;
  imports->getSupportsAPI = get_supports_api;
  imports->getVendorString = get_vendor_string;
  imports->getProcAddress = get_proc_address;
  imports->getDispatchAddress = get_dispatch_address;
  imports->setDispatchIndex = set_dispatch_index;
  return EGL_TRUE;
}
