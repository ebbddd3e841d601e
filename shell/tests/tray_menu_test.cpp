/*
 * Checks what the tray's menu entries and clicks do to the capture flag, the pause label, the
 * window and the application. Each test sends an id or a click straight to the handler and then
 * reads the effects from in-memory fakes. The pause entry is also mixed with the
 * set_capture_paused command, because both change the same flag and label.
 */
#include "shell/tray_menu.h"

#include <gtest/gtest.h>

#include "platform/core/testing/fake_app_handle.h"
#include "platform/tray/testing/fake_tray.h"
#include "shell/capture_pause.h"

namespace quillane {
namespace {

using testing::FakeAppHandle;
using testing::FakeMenuItem;

// The pause item is reachable in two ways: the command finds it through the slot in `state`, while
// `choose` passes it directly. Both act on the flag in `cells`, which must be declared before
// `state` because `state` is built from it.
struct Tray {
  FakeAppHandle app;
  SharedCells cells;
  DesktopStatePtr state = make_desktop_state(cells);
  std::shared_ptr<FakeMenuItem> pause = std::make_shared<FakeMenuItem>("pause", "Pause Capture", false);
  Tray() { state->pause_menu_item.store(pause); }
  void choose(std::string_view id) { handle_tray_menu_item(app, *cells.capture_paused, *pause, id); }
  std::vector<Json> paused_events() {
    std::vector<Json> out;
    for (auto& e : app.events_named("capture-paused-changed")) out.push_back(e.payload);
    return out;
  }
};

TEST(TrayMenu, PauseEntryFlipsTheFlagRelabelsAndAnnounces) {
  Tray t;
  t.choose("pause");
  EXPECT_TRUE(t.cells.capture_paused->load());
  EXPECT_EQ(t.pause->text(), "Resume Capture");
  t.choose("pause");
  EXPECT_FALSE(t.cells.capture_paused->load());
  EXPECT_EQ(t.pause->text(), "Pause Capture");
  // One event for each choice, carrying the new value of the flag.
  EXPECT_EQ(t.paused_events(), (std::vector<Json>{true, false}));
}

TEST(TrayMenu, PauseEntryAndTheCommandStayInStep) {
  Tray t;
  set_capture_paused(*t.state, t.app, true);
  EXPECT_EQ(t.pause->text(), "Resume Capture");
  t.choose("pause");  // resumes
  EXPECT_FALSE(t.cells.capture_paused->load());
  EXPECT_EQ(t.pause->text(), "Pause Capture");
  // Capture is already running, but the command announces it again, hence the second false in the
  // list below.
  set_capture_paused(*t.state, t.app, false);
  EXPECT_EQ(t.pause->text(), "Pause Capture");
  EXPECT_EQ(t.paused_events(), (std::vector<Json>{true, false, false}));
}

TEST(TrayMenu, PauseEntryIgnoresARefusedRelabelAndABrokenLock) {
  Tray t;
  t.pause->fail_set_text = true;
  t.state->pause_menu_item.mark_broken();  // the tray entry never takes this lock
  t.choose("pause");
  EXPECT_TRUE(t.cells.capture_paused->load());
  // The fake counts the attempt even though it refuses the text, so this shows that relabelling
  // was tried once and its failure did not hold back the flag or the event.
  EXPECT_EQ(t.pause->relabels, 1);
  EXPECT_EQ(t.paused_events(), (std::vector<Json>{true}));
}

TEST(TrayMenu, OtherEntries) {
  Tray t;
  t.choose("dashboard");
  ASSERT_EQ(t.app.events().size(), 1u);
  EXPECT_EQ(t.app.events()[0].name, "open-dashboard-requested");
  EXPECT_TRUE(t.app.events()[0].payload.is_null());

  // The first "open" therefore hides the window and the second brings it back. Only the second
  // emits "picker-shown".
  t.choose("open");  // the fake window starts visible and focused
  EXPECT_FALSE(t.app.main_window().visible);
  t.choose("open");
  EXPECT_TRUE(t.app.main_window().visible);
  EXPECT_EQ(t.app.events_named("picker-shown").size(), 1u);

  // Ids must match exactly, including case and trailing spaces; "" is the id a separator carries.
  // The event count stays at 2, from "dashboard" and the second "open".
  for (const char* ignored : {"", "Quit", "quit ", "separator", "Pause"}) t.choose(ignored);
  EXPECT_EQ(t.app.events().size(), 2u);
  EXPECT_FALSE(t.app.exit_status());
  EXPECT_FALSE(t.cells.capture_paused->load());

  t.choose("quit");
  // The status must be present and 0; before "quit" there was none at all.
  EXPECT_EQ(t.app.exit_status(), 0);
}

TEST(TrayClick, OnlyAReleasedLeftClickToggles) {
  struct Case {
    TrayEventKind kind;
    MouseButton button;
    MouseButtonState state;
    bool toggles;
  } cases[] = {
      {TrayEventKind::Click, MouseButton::Left, MouseButtonState::Up, true},
      {TrayEventKind::Click, MouseButton::Left, MouseButtonState::Down, false},
      {TrayEventKind::Click, MouseButton::Right, MouseButtonState::Up, false},
      {TrayEventKind::Click, MouseButton::Middle, MouseButtonState::Up, false},
      {TrayEventKind::DoubleClick, MouseButton::Left, MouseButtonState::Up, false},
      {TrayEventKind::Enter, MouseButton::Left, MouseButtonState::Up, false},
      {TrayEventKind::Move, MouseButton::Left, MouseButtonState::Up, false},
      {TrayEventKind::Leave, MouseButton::Left, MouseButtonState::Up, false},
  };
  for (const Case& c : cases) {
    FakeAppHandle app;
    handle_tray_click(app, TrayEvent{c.kind, c.button, c.state, 10, 20});
    // The fake window starts visible and focused, so a toggle is exactly one call, the hide. Rows
    // that must not toggle leave the call list empty and the window visible.
    EXPECT_EQ(app.main_window().calls().size(), c.toggles ? 1u : 0u)
        << static_cast<int>(c.kind) << " " << static_cast<int>(c.button) << " " << static_cast<int>(c.state);
    EXPECT_EQ(app.main_window().visible, !c.toggles);
  }
}

}  // namespace
}  // namespace quillane
