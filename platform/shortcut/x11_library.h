#pragma once

// The few libX11 functions the key grab needs, looked up at run time so the
// program starts on systems without X11.
//
// Thread safety: `load` from any thread; the table is immutable afterwards.

#include <X11/Xlib.h>

namespace quillane {

struct X11Library {
  Display* (*open_display)(const char*);
  int (*close_display)(Display*);
  Window (*default_root_window)(Display*);
  KeySym (*string_to_keysym)(const char*);
  KeyCode (*keysym_to_keycode)(Display*, KeySym);
  int (*grab_key)(Display*, int, unsigned int, Window, Bool, int, int);
  int (*ungrab_key)(Display*, int, unsigned int, Window);
  int (*ungrab_keyboard)(Display*, Time);
  int (*sync)(Display*, Bool);
  int (*pending)(Display*);
  int (*next_event)(Display*, XEvent*);
  int (*connection_number)(Display*);
  XErrorHandler (*set_error_handler)(XErrorHandler);
  XModifierKeymap* (*get_modifier_mapping)(Display*);
  int (*free_modifiermap)(XModifierKeymap*);
};

// The library, or nullptr when libX11.so.6 or one of its functions is
// missing. Loaded once per process and never unloaded.
const X11Library* load_x11_library();

}  // namespace quillane
