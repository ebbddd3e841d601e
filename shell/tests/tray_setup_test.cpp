/*
 * Checks how the tray menu, the tray icon and the global shortcut are put together and connected
 * to the application. Most tests run the build step directly over fakes and then trigger the
 * handlers those fakes received. They also separate failures that abort the setup, which are menu
 * entries and the menu itself, from those that only leave a part out. The last test runs the
 * install hook against a key grab that does not answer, to show that the hook returns first.
 */
#include "shell/tray_setup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/core/testing/fake_app_handle.h"
#include "platform/shortcut/testing/fake_global_shortcuts.h"
#include "platform/tray/testing/fake_tray.h"
#include "shell/capture_pause.h"
#include "shell/shortcut_handler.h"

namespace quillane {
namespace {

// Everything the build step needs, with fakes for the tray and the shortcuts. `run` works on the
// calling thread, so results can be read as soon as it returns.
struct TrayBuild {
  std::shared_ptr<testing::FakeAppHandle> app = std::make_shared<testing::FakeAppHandle>();
  SetupContext context;
  testing::FakeTrayFactory tray;
  testing::FakeGlobalShortcuts shortcuts;
  TrayBuild() {
    context.app = app;
    context.state = make_desktop_state(context.cells);
  }
  TraySetupOutcome run() { return build_tray_and_shortcut(context, tray, shortcuts, default_tray_icon()); }
};

TEST(TraySetup, BuildsTheMenuTheIconAndTheShortcut) {
  TrayBuild s;
  TraySetupOutcome outcome = s.run();
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.tray_icon);
  EXPECT_TRUE(outcome.shortcut_registered);

  ASSERT_TRUE(s.tray.menu);
  std::vector<std::pair<std::string, std::string>> entries;
  for (auto& e : s.tray.menu->entries()) entries.emplace_back(e->id(), e->text());
  // The fourth entry is the separator, which has neither id nor text.
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"open", "Open Quillane"},
                                                                        {"pause", "Pause Capture"},
                                                                        {"dashboard", "Open Web Dashboard"},
                                                                        {"", ""},
                                                                        {"quit", "Quit Quillane"}}));
  EXPECT_TRUE(s.tray.items[3]->separator());

  const TrayIconSpec& spec = *s.tray.spec;
  EXPECT_EQ(spec.id, "quillane-tray");
  EXPECT_EQ(spec.tooltip, "Quillane — Cross-App Clipboard Sync");
  EXPECT_FALSE(spec.menu_on_left_click);
  ASSERT_TRUE(spec.icon);
  EXPECT_EQ(spec.icon->width, 32);
  EXPECT_EQ(spec.icon->height, 32);
  // Four bytes for each pixel: 32 × 32 × 4 = 4,096.
  EXPECT_EQ(spec.icon->rgba.size(), 32u * 32u * 4u);

  ASSERT_EQ(s.shortcuts.registered.size(), 1u);
  EXPECT_EQ(s.shortcuts.registered[0].shortcut.modifiers, unsigned(kModifierControl | kModifierShift));
  EXPECT_EQ(s.shortcuts.registered[0].shortcut.key, "V");
}

TEST(TraySetup, HandlersReachTheAppTheFlagAndTheStoredPauseEntry) {
  TrayBuild s;
  ASSERT_FALSE(s.run().error);
  auto pause = s.tray.items[1];
  // The stored handle must be the same object as the menu's entry; otherwise the
  // set_capture_paused call below would relabel an item the user never sees.
  EXPECT_EQ(s.context.state->pause_menu_item.load().value(), pause);

  s.tray.spec->on_menu_item("pause");
  EXPECT_TRUE(s.context.cells.capture_paused->load());
  EXPECT_EQ(pause->text(), "Resume Capture");
  set_capture_paused(*s.context.state, *s.app, false);
  EXPECT_EQ(pause->text(), "Pause Capture");

  s.tray.spec->on_click(*s.tray.icon, TrayEvent{});  // a released left click
  EXPECT_FALSE(s.app->main_window().visible);
  // The click above hid the window, so the press brings it back; the release that follows must not
  // toggle it again.
  s.shortcuts.deliver(ShortcutState::Pressed);
  EXPECT_TRUE(s.app->main_window().visible);
  s.shortcuts.deliver(ShortcutState::Released);
  EXPECT_TRUE(s.app->main_window().visible);

  s.tray.spec->on_menu_item("quit");
  EXPECT_EQ(s.app->exit_status(), 0);
}

TEST(TraySetup, AFailedEntryOrMenuAbortsBeforeTheTrayAndTheShortcut) {
  // Six things are created in turn: five entries, numbers 0 to 4, and then the menu, number 5.
  // Each pass makes one of them fail.
  for (int failing = 0; failing < 6; ++failing) {
    SCOPED_TRACE(failing);
    TrayBuild s;
    s.tray.fail_creation_at = failing;
    TraySetupOutcome outcome = s.run();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, "creation " + std::to_string(failing) + " failed");
    EXPECT_FALSE(s.tray.spec);
    EXPECT_TRUE(s.shortcuts.registered.empty());
    // The slot can still be read but holds no item, so an aborted setup leaves no handle behind.
    EXPECT_FALSE(s.context.state->pause_menu_item.load().value());
  }
}

// Each failure costs only its own part: without a tray the shortcut is still registered, without a
// shortcut the tray is still there, and a broken lock only loses the stored handle.
TEST(TraySetup, NoTrayNoShortcutOrABrokenLockAreNotErrors) {
  TrayBuild no_tray;
  no_tray.tray.fail_tray_icon = true;
  TraySetupOutcome a = no_tray.run();
  EXPECT_FALSE(a.error);
  EXPECT_FALSE(a.tray_icon);
  EXPECT_TRUE(a.shortcut_registered);

  TrayBuild no_shortcut;
  no_shortcut.shortcuts.fail = true;
  TraySetupOutcome b = no_shortcut.run();
  EXPECT_FALSE(b.error);
  EXPECT_TRUE(b.tray_icon);
  EXPECT_FALSE(b.shortcut_registered);

  TrayBuild broken;
  broken.context.state->pause_menu_item.mark_broken();
  TraySetupOutcome c = broken.run();
  EXPECT_FALSE(c.error);
  EXPECT_TRUE(c.tray_icon);
  // The tray's own entry still works without the stored handle.
  broken.tray.spec->on_menu_item("pause");
  EXPECT_EQ(broken.tray.items[1]->text(), "Resume Capture");
}

// A display that takes its time to answer the key grab.
class SlowGrabs : public GlobalShortcuts {
 public:
  // Holds the caller until `release` is called or ten seconds have passed, so a hook that did wait
  // would fail the test instead of hanging it. The mutex is given up during the wait, which lets
  // `release` and `registered` in.
  bool register_shortcut(const Shortcut& shortcut, ShortcutHandler handler, std::string*) override {
    std::unique_lock<std::mutex> lock(mutex_);
    answer_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    registered_ = std::move(handler);
    (void)shortcut;
    // Wakes `wait_registered`, which waits on the same condition variable as the grab but for a
    // different condition.
    answer_.notify_all();
    return true;
  }
  void release() {
    std::lock_guard<std::mutex> guard(mutex_);
    released_ = true;
    answer_.notify_all();
  }
  bool registered() {
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<bool>(registered_);
  }
  // Gives an empty handler if nothing was registered within ten seconds; callers must check it
  // before calling it.
  ShortcutHandler wait_registered() {
    std::unique_lock<std::mutex> lock(mutex_);
    answer_.wait_for(lock, std::chrono::seconds(10), [this] { return static_cast<bool>(registered_); });
    return registered_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable answer_;
  bool released_ = false;
  ShortcutHandler registered_;
};

// The setup hook's UI thread never waits for the display to answer the key
// grab: the tray is up and the hook returns while the grab is still
// pending, and the shortcut works once the display has answered.
TEST(TraySetup, InstallingDoesNotWaitForTheKeyGrab) {
  auto app = std::make_shared<testing::FakeAppHandle>();
  SetupContext context;
  context.app = app;
  context.state = make_desktop_state(context.cells);
  auto tray = std::make_shared<testing::FakeTrayFactory>();
  auto grabs = std::make_shared<SlowGrabs>();
  context.tray_factory = tray;
  context.global_shortcuts = grabs;
  EXPECT_FALSE(install_tray_and_shortcut(context));
  // Had the hook waited, the grab would have timed out after ten seconds and stored its handler,
  // so an empty one proves an early return.
  EXPECT_FALSE(grabs->registered()) << "the hook waited for the display";
  EXPECT_TRUE(tray->spec);
  grabs->release();
  ShortcutHandler handler = grabs->wait_registered();
  ASSERT_TRUE(handler);
  // Hidden first, so that the press has a visible effect.
  app->main_window().visible = false;
  handler(picker_shortcut(), ShortcutEvent{ShortcutState::Pressed});
  EXPECT_TRUE(app->main_window().visible);
}

}  // namespace
}  // namespace quillane
