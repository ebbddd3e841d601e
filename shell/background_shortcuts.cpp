#include "shell/background_shortcuts.h"

#include "platform/core/threads.h"

namespace quillane {

bool BackgroundShortcuts::register_shortcut(const Shortcut& shortcut, ShortcutHandler handler, std::string*) {
  // The thread owns what it uses: the facility (kept for the process's life
  // anyway), the combination and the handler.
  spawn_detached([inner = inner_, shortcut, handler = std::move(handler)]() mutable {
    std::string ignored;
    inner->register_shortcut(shortcut, std::move(handler), &ignored);
  });
  return true;
}

}  // namespace quillane
