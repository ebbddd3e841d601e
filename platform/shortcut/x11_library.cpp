#include "platform/shortcut/x11_library.h"

#include <dlfcn.h>

namespace quillane {
namespace {

template <class F>
bool resolve(void* handle, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(handle, name));
  return out != nullptr;
}

const X11Library* load_once() {
  void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  static X11Library lib;
  bool ok = resolve(handle, "XOpenDisplay", lib.open_display) && resolve(handle, "XCloseDisplay", lib.close_display) &&
            resolve(handle, "XDefaultRootWindow", lib.default_root_window) &&
            resolve(handle, "XStringToKeysym", lib.string_to_keysym) &&
            resolve(handle, "XKeysymToKeycode", lib.keysym_to_keycode) && resolve(handle, "XGrabKey", lib.grab_key) &&
            resolve(handle, "XUngrabKey", lib.ungrab_key) &&
            resolve(handle, "XUngrabKeyboard", lib.ungrab_keyboard) && resolve(handle, "XSync", lib.sync) &&
            resolve(handle, "XPending", lib.pending) && resolve(handle, "XNextEvent", lib.next_event) &&
            resolve(handle, "XConnectionNumber", lib.connection_number) &&
            resolve(handle, "XSetErrorHandler", lib.set_error_handler) &&
            resolve(handle, "XGetModifierMapping", lib.get_modifier_mapping) &&
            resolve(handle, "XFreeModifiermap", lib.free_modifiermap);
  return ok ? &lib : nullptr;
}

}  // namespace

const X11Library* load_x11_library() {
  static const X11Library* lib = load_once();
  return lib;
}

}  // namespace quillane
