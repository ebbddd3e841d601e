/*
 * Checks how the main window is shown, hidden and toggled, both directly and through the shortcut
 * handler. The fake window records its operations in order, so the tests compare exact call lists
 * along with the events emitted. Bringing the window up announces "picker-shown"; hiding it
 * announces nothing.
 */
#include "shell/window_toggle.h"

#include <gtest/gtest.h>

#include "platform/core/testing/fake_app_handle.h"
#include "shell/shortcut_handler.h"

namespace quillane {
namespace {

using testing::FakeAppHandle;
using Calls = std::vector<std::string>;
// The full sequence, in order, for bringing the window up; it is the same whatever state the
// window was in.
const Calls kBringUp = {"show", "unminimize", "set_focus"};

TEST(ToggleMainWindow, HidesOnlyAWindowThatIsVisibleAndFocused) {
  struct Case {
    const char* name;
    // With `fail_queries` the window cannot say whether it is visible or focused. That counts as
    // not being in front, so even a visible, focused window is brought up and not hidden.
    bool visible, focused, minimized, fail_queries;
    Calls calls;
    bool shown;
  } cases[] = {
      {"visible and focused hides", true, true, false, false, {"hide"}, false},
      {"visible behind others comes up", true, false, false, false, kBringUp, true},
      {"hidden comes up", false, false, false, false, kBringUp, true},
      {"minimized comes up", true, false, true, false, kBringUp, true},
      {"unanswerable questions bring it up", true, true, false, true, kBringUp, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAppHandle app;
    auto& w = app.main_window();
    w.visible = c.visible;
    w.focused = c.focused;
    w.minimized = c.minimized;
    w.fail_queries = c.fail_queries;
    toggle_main_window(app);
    EXPECT_EQ(w.calls(), c.calls);
    EXPECT_EQ(app.events_named("picker-shown").size(), c.shown ? 1u : 0u);
    EXPECT_EQ(app.events().size(), c.shown ? 1u : 0u);
    if (c.shown) {
      EXPECT_TRUE(w.visible && w.focused && !w.minimized);
      EXPECT_TRUE(app.events()[0].payload.is_null());
    } else {
      EXPECT_FALSE(w.visible);
    }
  }
}

TEST(ToggleMainWindow, ShortcutPressesAlternateAndReleasesDoNothing) {
  FakeAppHandle app;
  app.main_window().visible = false;
  app.main_window().focused = false;
  handle_shortcut(app, {ShortcutState::Pressed});
  EXPECT_TRUE(app.main_window().visible);
  handle_shortcut(app, {ShortcutState::Released});
  EXPECT_TRUE(app.main_window().visible);
  // The first press left the window visible and focused, so this one hides it. That makes three
  // calls to bring it up plus one "hide", and a single event.
  handle_shortcut(app, {ShortcutState::Pressed});
  EXPECT_FALSE(app.main_window().visible);
  handle_shortcut(app, {ShortcutState::Released});
  EXPECT_EQ(app.main_window().calls(), (Calls{"show", "unminimize", "set_focus", "hide"}));
  EXPECT_EQ(app.events_named("picker-shown").size(), 1u);
}

TEST(WindowOperations, FailedOperationsStillRunEveryStepAndEmit) {
  FakeAppHandle app;
  app.main_window().fail_operations = true;
  show_window(app);
  // A failed "show" does not stop the later steps or the event.
  EXPECT_EQ(app.main_window().calls(), kBringUp);
  EXPECT_EQ(app.events_named("picker-shown").size(), 1u);

  FakeAppHandle other;
  // The fake starts visible and focused, which would make the toggle hide it; starting hidden
  // leads to the bring-up path.
  other.main_window().visible = false;
  other.main_window().fail_operations = true;
  toggle_main_window(other);
  EXPECT_EQ(other.main_window().calls(), kBringUp);
  EXPECT_EQ(other.events_named("picker-shown").size(), 1u);
}

TEST(WindowOperations, HideEmitsNothingAndAMissingWindowDoesNothing) {
  FakeAppHandle app;
  app.main_window().visible = false;
  hide_window(app);
  // Hiding a window that is already hidden is harmless and just as silent.
  hide_window(app);
  EXPECT_FALSE(app.main_window().visible);
  EXPECT_TRUE(app.events().empty());

  FakeAppHandle empty;
  // Unlike a window whose operations fail, a missing one emits no "picker-shown" either. The fake
  // object can still be reached through `main_window()`, which is how its empty call list is
  // checked.
  empty.has_main_window = false;
  show_window(empty);
  hide_window(empty);
  toggle_main_window(empty);
  EXPECT_TRUE(empty.events().empty());
  EXPECT_TRUE(empty.main_window().calls().empty());
}

}  // namespace
}  // namespace quillane
