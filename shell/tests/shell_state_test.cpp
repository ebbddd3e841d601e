// The pause command and the window-event handler over an in-memory app.

#include <gtest/gtest.h>

#include "platform/core/testing/fake_app_handle.h"
#include "shell/capture_pause.h"
#include "shell/window_events.h"

namespace quillane {
namespace {

// A menu item that accepts each new label and keeps it readable, starting with the text shown
// while capture is running.
class RecordingItem : public MenuItem {
 public:
  std::string id() const override { return "pause"; }
  std::string text() const override { return label; }
  bool set_text(std::string_view t) override {
    label = std::string(t);
    return true;
  }
  std::string label = kPauseLabel;
};

TEST(SetCapturePaused, StoresRelabelsAndAlwaysEmits) {
  SharedCells cells;
  auto state = make_desktop_state(cells);
  testing::FakeAppHandle app;
  // Before the tray exists the flag and the event still happen.
  set_capture_paused(*state, app, true);
  EXPECT_TRUE(cells.capture_paused->load());
  auto item = std::make_shared<RecordingItem>();
  state->pause_menu_item.store(item);
  // The flag is already true, yet the call must relabel the new item and emit again; that is why
  // true appears twice among the three events.
  set_capture_paused(*state, app, true);
  EXPECT_EQ(item->label, kResumeLabel);
  set_capture_paused(*state, app, false);
  EXPECT_EQ(item->label, kPauseLabel);
  EXPECT_FALSE(cells.capture_paused->load());
  auto events = app.events_named("capture-paused-changed");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].payload, true);
  EXPECT_EQ(events[1].payload, true);
  EXPECT_EQ(events[2].payload, false);
}

TEST(SetCapturePaused, BrokenLockOnlySkipsTheRelabelling) {
  SharedCells cells;
  auto state = make_desktop_state(cells);
  auto item = std::make_shared<RecordingItem>();
  state->pause_menu_item.store(item);
  // The item is stored first, so the unchanged label below comes from the broken lock and not from
  // an empty slot.
  state->pause_menu_item.mark_broken();
  testing::FakeAppHandle app;
  set_capture_paused(*state, app, true);
  EXPECT_TRUE(cells.capture_paused->load());
  EXPECT_EQ(item->label, kPauseLabel);
  EXPECT_EQ(app.events_named("capture-paused-changed").size(), 1u);
}

// Wires the handler to a clock, an environment and a capture counter that the test can change
// between calls. The callbacks capture `this`, so a fixture must stay where it was built and not
// be copied.
struct FocusFixture {
  SharedCells cells;
  WindowEventContext context;
  int captures = 0;
  std::uint64_t now = 10'000;
  std::map<std::string, std::string> env{{"XDG_SESSION_TYPE", "wayland"}};
  testing::FakeWindow window{"main"};

  FocusFixture() {
    // The context shares these cells, so a value stored through `cells` later in a test is what
    // the handler reads.
    context.capture_paused = cells.capture_paused;
    context.last_focus_capture_ms = cells.last_focus_capture_ms;
    context.start_focus_capture = [this] { ++captures; };
    context.now_ms = [this] { return now; };
    context.env = [this](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
  }
  void focus() { handle_window_event(context, window, WindowEventKind::FocusGained); }
};

TEST(WindowEvents, CloseRequestHidesAndKeepsTheWindow) {
  FocusFixture f;
  // The true result goes with the window being kept: it is hidden, and no capture starts.
  EXPECT_TRUE(handle_window_event(f.context, f.window, WindowEventKind::CloseRequested));
  EXPECT_FALSE(f.window.visible);
  EXPECT_EQ(f.captures, 0);
}

TEST(WindowEvents, FocusCaptureIsThrottledOnWaylandOnly) {
  FocusFixture f;
  f.focus();
  EXPECT_EQ(f.captures, 1);
  // The first capture was at 10,000 ms. At 11,199 the gap is 1,199 ms and the focus is ignored;
  // one millisecond later it is exactly 1,200 and a capture starts, which moves the mark to
  // 11,200.
  f.now += 1199;
  f.focus();
  EXPECT_EQ(f.captures, 1);
  f.now += 1;
  f.focus();
  EXPECT_EQ(f.captures, 2);
  handle_window_event(f.context, f.window, WindowEventKind::FocusLost);
  EXPECT_EQ(f.captures, 2);

  // Paused: no capture, and the mark does not move.
  f.cells.capture_paused->store(true);
  f.now += 5000;
  f.focus();
  EXPECT_EQ(f.captures, 2);
  EXPECT_EQ(f.cells.last_focus_capture_ms->load(), 11'200u);
  f.cells.capture_paused->store(false);
  // The clock still reads 16,200, the same as for the paused focus. Had that focus moved the mark,
  // the gap would be 0 and this capture would be throttled.
  f.focus();
  EXPECT_EQ(f.captures, 3);

  // An X11 session never captures on focus.
  f.env = {{"XDG_SESSION_TYPE", "x11"}};
  // Moves past the throttle again, so that only the session type can hold the capture back.
  f.now += 5000;
  f.focus();
  EXPECT_EQ(f.captures, 3);
}

TEST(WindowEvents, ClockBeforeTheEpochGivesNoCapture) {
  FocusFixture f;
  // A reading of 0 stands for a clock set before the epoch. The session is Wayland and capture is
  // not paused, so the zero alone prevents the capture.
  f.now = 0;
  f.focus();
  EXPECT_EQ(f.captures, 0);
}

}  // namespace
}  // namespace quillane
