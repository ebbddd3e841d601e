#include "capture/session_type.h"

#include <cstdlib>
#include <string_view>

#include "platform/text/unicode_text.h"

namespace quillane {

bool capture_session_is_wayland() {
  if (const char* type = std::getenv("XDG_SESSION_TYPE")) {
    std::string_view value = type;
    std::string_view wanted = "wayland";
    bool same = value.size() == wanted.size();
    for (std::size_t i = 0; same && i < value.size(); ++i) {
      char c = value[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == wanted[i];
    }
    if (same) return true;
  }
  // A value that is not valid UTF-8 counts as unset, as everywhere in the shell.
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return display != nullptr && utf8_lossy(display) == display;
}

}  // namespace quillane
