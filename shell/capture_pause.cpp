#include "shell/capture_pause.h"

namespace quillane {

void set_capture_paused(DesktopState& state, EventSink& events, bool paused) {
  state.capture_paused->store(paused);
  state.pause_menu_item.with([&](MenuItemPtr& item) {
    if (item) item->set_text(paused ? kResumeLabel : kPauseLabel);
  });
  events.emit("capture-paused-changed", paused);
}

}  // namespace quillane
