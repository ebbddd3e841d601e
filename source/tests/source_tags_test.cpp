#include "source/source_tags.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/x11/testing/fake_active_window_probe.h"

namespace quillane {
namespace {

using testing::FakeActiveWindowProbe;

struct TagCase {
  const char* input;
  std::optional<std::string> tag;
};

void expect_tags(std::initializer_list<TagCase> cases) {
  for (const TagCase& c : cases) EXPECT_EQ(normalize_app_source(c.input), c.tag) << "input: [" << c.input << "]";
}

TEST(NormalizeAppSource, EveryRowOfTheTableInOrder) {
  expect_tags({
      {"quillane-desktop", std::nullopt},                // 1
      {"Quillane", std::nullopt},                        // 1, any case
      {"Gnome-terminal", "app:Terminal"},                // 2
      {"org.gnome.Terminal", "app:Terminal"},            // 3
      {"org.gnome.Ptyxis", "app:Terminal"},              // 4
      {"kitty", "app:Terminal"},                         // 5
      {"Alacritty", "app:Terminal"},                     // 6
      {"org.wezfurlong.wezterm", "app:Terminal"},        // 7
      {"com.gexperts.Tilix", "app:Terminal"},            // 8
      {"konsole", "app:Terminal"},                       // 9
      {"Xfce4-terminal", "app:Terminal"},                // 10
      {"Terminator", "app:Terminal"},                    // 11
      {"iTerm2", "app:Terminal"},                        // 12
      {"WindowsTerminal.exe", "app:Terminal"},           // 13
      {"warp", "app:Terminal"},                          // 14
      {"Ghostty", "app:Terminal"},                       // 14
      {"terminal", "app:Terminal"},                      // 14
      {"Code", "app:VS Code"},                           // 15
      {"code-oss", "app:VS Code"},                       // 15
      {"Visual Studio Code", "app:VS Code"},             // 16
      {"com.visualstudio.vscode", "app:VS Code"},        // 17
      {"Cursor", "app:Cursor"},                          // 18
      {"Antigravity", "app:Antigravity"},                // 19
      {"Google-chrome", "app:Google Chrome"},            // 20
      {"chrome", "app:Google Chrome"},                   // 20
      {"Chromium-browser", "app:Chromium"},              // 21
      {"brave-browser", "app:Brave"},                    // 22
      {"firefox", "app:Firefox"},                        // 23
      {"Slack", "app:Slack"},                            // 24
      {"discord", "app:Discord"},                        // 25
      {"figma-linux", "app:Figma"},                      // 26
      {"Postman", "app:Postman"},                        // 27
      {"obsidian", "app:Obsidian"},                      // 28
      {"notion-app", "app:Notion"},                      // 29
      {"sublime_text", "app:Sublime Text"},              // 30
      {"jetbrains-idea", "app:JetBrains IDE"},           // 31
      {"IntelliJ IDEA", "app:JetBrains IDE"},            // 31
      {"WebStorm", "app:JetBrains IDE"},                 // 31
      {"libreoffice-writer", "app:LibreOffice"},         // 32
      {"org.gnome.Nautilus", "app:Files"},               // 33
      {"Linux", std::nullopt},                           // 34
      {"macos", std::nullopt},                           // 34
      {"windows", std::nullopt},                         // 34
  });
}

TEST(NormalizeAppSource, OrderDecidesOverlaps) {
  expect_tags({
      {"quillane-firefox", std::nullopt},  // the product word wins over a browser
      {"code-insiders", "app:Code insiders"},  // neither contains "vscode" nor equals "code"
      {"chrome-remote", "app:Chrome remote"},  // only "google-chrome" is a contains test
      {"cursor-in-kitty", "app:Terminal"},  // terminals come first
      {"Warp-terminal", "app:Warp terminal"},  // "warp" is an equals test; "terminal" too
      {"firefox-brave", "app:Brave"},
      {"windows-terminal", "app:Windows terminal"},
  });
}

TEST(NormalizeAppSource, DerivedNames) {
  expect_tags({
      {"org.gnome.TextEditor", "app:TextEditor"},
      {"org.kde.dolphin", "app:Dolphin"},
      {"vivaldi-stable", "app:Vivaldi stable"},
      {"thunderbird", "app:Thunderbird"},
      {"gimp-2.10", "app:10"},
      {"  Inkscape \n", "app:Inkscape"},  // trimmed first
      {"org.example. spaced_name ", "app:Spaced name"},
      {"org.example.", std::nullopt},  // ends with "."
      {"org.example.- _", "app:   "},  // separators become spaces after trimming
      {"\xC3\xA9" "diteur", "app:\xC3\x89" "diteur"},
      {"\xC3\x9F" "app", "app:SSapp"},  // upper-case mapping of several characters
      {"", std::nullopt},
      {" \t\n\xC2\xA0", std::nullopt},
  });
}

TEST(DashboardWindow, RecognisesTheProductsOwnWindowAndTheDashboardInABrowser) {
  struct Case {
    const char* window_class;
    const char* title;
    bool dashboard;
  };
  const Case cases[] = {
      {"quillane-desktop", "", true},
      {"Quillane", "anything", true},
      {"firefox", "Quillane \xE2\x80\x94 Clips", true},  // em dash
      {"firefox", "quillane - Clips", true},
      {"firefox", "My Quillane Dashboard - Mozilla Firefox", true},
      {"Google-chrome", "localhost:3000/dashboard - Google Chrome", true},
      {"Brave-browser", "https://quillane.app/dashboard/clips", true},
      {"Vivaldi-stable", "QUILLANE.APP/DASHBOARD", true},
      {"zen", "Quillane \xE2\x80\x94 x", true},
      {"firefox", "Notes about Quillane \xE2\x80\x94 a clipboard", false},  // the name only later
      {"firefox", "Quillane\xE2\x80\x94x", false},  // no space
      {"firefox", " Quillane \xE2\x80\x94 x", false},  // titles are not trimmed
      {"firefox", "quillane.app/pricing", false},
      {"firefox", "example.com/dashboard", false},
      {"gedit", "Quillane \xE2\x80\x94 Clips", false},  // not a browser
      {"org.gnome.TextEditor", "quillane dashboard", false},
      {"firefox", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_quillane_dashboard_window(c.window_class, c.title), c.dashboard) << c.window_class << " | " << c.title;
}

TEST(DashboardWindow, ActiveWindowTestAsksForClassAndTitleAndNeedsBoth) {
  FakeActiveWindowProbe dashboard("firefox", "Quillane \xE2\x80\x94 Clips");
  EXPECT_TRUE(is_active_window_quillane_dashboard(dashboard));
  EXPECT_EQ(dashboard.class_queries, 1);
  EXPECT_EQ(dashboard.title_queries, 1);

  FakeActiveWindowProbe no_class(std::nullopt, "Quillane \xE2\x80\x94 Clips");
  EXPECT_FALSE(is_active_window_quillane_dashboard(no_class));
  EXPECT_EQ(no_class.title_queries, 1);  // both questions are always asked
  FakeActiveWindowProbe no_title("quillane-desktop", std::nullopt);
  EXPECT_FALSE(is_active_window_quillane_dashboard(no_title));
  FakeActiveWindowProbe nothing;
  EXPECT_FALSE(is_active_window_quillane_dashboard(nothing));
  // Invalid UTF-8 is replaced, not refused.
  FakeActiveWindowProbe odd("firefox\xFF", "Quillane \xE2\x80\x94 \xFF");
  EXPECT_TRUE(is_active_window_quillane_dashboard(odd));
}

TEST(DashboardWindow, TheProgramsOwnWindowsAreNotTheDashboardButOtherQuillaneWindowsAre) {
  const auto own_pid = static_cast<std::uint64_t>(getpid());
  FakeActiveWindowProbe picker("quillane-desktop", "Quillane");
  picker.window_pid = own_pid;
  EXPECT_TRUE(is_active_window_own(picker));
  EXPECT_FALSE(is_active_window_quillane_dashboard(picker));
  // Another process's window of that class, or one that names no process.
  picker.window_pid = own_pid + 1;
  EXPECT_FALSE(is_active_window_own(picker));
  EXPECT_TRUE(is_active_window_quillane_dashboard(picker));
  picker.window_pid.reset();
  EXPECT_TRUE(is_active_window_quillane_dashboard(picker));
  // The dashboard in a browser stays the dashboard.
  FakeActiveWindowProbe browser("firefox", "Quillane \xE2\x80\x94 Clips");
  browser.window_pid = own_pid + 1;
  EXPECT_TRUE(is_active_window_quillane_dashboard(browser));
}

TEST(SourceTag, DetectionNormalisesTheActiveClass) {
  FakeActiveWindowProbe probe("Gnome-terminal", "bash");
  EXPECT_EQ(detect_active_app_source(probe), "app:Terminal");
  probe.window_class = "quillane-desktop";
  EXPECT_EQ(detect_active_app_source(probe), std::nullopt);
  probe.window_class = std::nullopt;
  EXPECT_EQ(detect_active_app_source(probe), std::nullopt);
  probe.window_class = "caf\xC3";  // a truncated sequence becomes U+FFFD
  EXPECT_EQ(detect_active_app_source(probe), "app:Caf\xEF\xBF\xBD");
}

TEST(SourceTag, FallsBackToTheLastKnownSourceThenTheDesktop) {
  FakeActiveWindowProbe probe;
  LockedCell<std::optional<std::string>> last_source;
  EXPECT_EQ(resolve_source_tag(probe, last_source), "desktop:linux");
  EXPECT_EQ(last_source.load(), std::optional<std::optional<std::string>>(std::optional<std::string>()));

  probe.window_class = "firefox";
  EXPECT_EQ(resolve_source_tag(probe, last_source), "app:Firefox");
  EXPECT_EQ(last_source.load(), std::optional<std::optional<std::string>>("app:Firefox"));

  probe.window_class = std::nullopt;  // detection fails later
  EXPECT_EQ(resolve_source_tag(probe, last_source), "app:Firefox");
  probe.window_class = "quillane";  // the product's window keeps the previous source
  EXPECT_EQ(resolve_source_tag(probe, last_source), "app:Firefox");
  EXPECT_EQ(last_source.load(), std::optional<std::optional<std::string>>("app:Firefox"));

  probe.window_class = "Slack";
  EXPECT_EQ(resolve_source_tag(probe, last_source), "app:Slack");
  EXPECT_EQ(last_source.load(), std::optional<std::optional<std::string>>("app:Slack"));
}

TEST(SourceTag, ABrokenLockGivesTheFreshTagOrTheDesktop) {
  FakeActiveWindowProbe probe("firefox", "x");
  LockedCell<std::optional<std::string>> last_source(std::optional<std::string>("app:Slack"));
  last_source.mark_broken();
  EXPECT_EQ(resolve_source_tag(probe, last_source), "app:Firefox");
  probe.window_class = std::nullopt;
  EXPECT_EQ(resolve_source_tag(probe, last_source), "desktop:linux");
}

}  // namespace
}  // namespace quillane
