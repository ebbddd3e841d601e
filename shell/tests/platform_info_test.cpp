/*
 * Checks the platform description given to the page and the Wayland test it builds on. Most cases
 * pass in a reader over a fixed map, so they do not touch the real environment; the last test
 * calls the overloads without a reader and changes the process environment itself.
 */
#include "shell/platform_info.h"

#include <gtest/gtest.h>

#include <map>

namespace quillane {
namespace {

// A name that is absent gives nullopt, while one stored as "" gives an empty string; the session
// cases depend on that difference.
EnvReader env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// A session counts as Wayland if XDG_SESSION_TYPE is "wayland" in any letter case, or if
// WAYLAND_DISPLAY is set at all, even to "". The type is reported unchanged, so x11 with
// WAYLAND_DISPLAY set is a Wayland session whose type still reads "x11".
TEST(PlatformInfo, SessionKindsAndGnomeDetection) {
  struct Case {
    std::map<std::string, std::string> env;
    bool wayland;
    const char* session_type;
    bool gnome_wayland;
  } cases[] = {
      {{}, false, "unknown", false},
      {{{"XDG_SESSION_TYPE", "wayland"}}, true, "wayland", false},
      {{{"XDG_SESSION_TYPE", "WAYLAND"}}, true, "WAYLAND", false},
      {{{"XDG_SESSION_TYPE", "Wayland"}}, true, "Wayland", false},
      {{{"XDG_SESSION_TYPE", "wayland "}}, false, "wayland ", false},
      {{{"XDG_SESSION_TYPE", "wayland "}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, "wayland ", false},
      {{{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true, "x11", false},
      {{{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", ""}}, true, "x11", false},
      {{{"XDG_SESSION_TYPE", "tty"}}, false, "tty", false},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, true, "wayland", true},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "gnome-classic"}}, true, "wayland", true},
      {{{"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, true, "wayland", false},
      {{{"XDG_SESSION_TYPE", "x11"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, false, "x11", false},
      // Full Unicode lower-casing: the Kelvin sign is not a K, but "GNOME" in
      // any case is found.
      {{{"WAYLAND_DISPLAY", "w"}, {"XDG_CURRENT_DESKTOP", "X-GnOmE"}}, true, "unknown", true},
  };
  for (const Case& c : cases) {
    EnvReader env = env_of(c.env);
    EXPECT_EQ(is_wayland_session(env), c.wayland) << c.session_type;
    Json info = platform_info(env);
    EXPECT_EQ(info["sessionType"], c.session_type);
    EXPECT_EQ(info["isGnomeWayland"], c.gnome_wayland) << c.session_type;
  }
}

TEST(PlatformInfo, EmptyEnvironmentIsCompactWithKeysInOrder) {
  // The text is compared whole, so a changed key order or added whitespace fails here.
  EXPECT_EQ(platform_info(env_of({})).dump(),
            R"({"os":"linux","arch":"x86_64","sessionType":"unknown","sourceTag":"desktop:linux",)"
            R"("hotkeyLabel":"Ctrl+Shift+V","isGnomeWayland":false})");
}

TEST(PlatformInfo, ProcessEnvironmentIsReadOnEveryCallAndInvalidUnicodeIsUnset) {
  setenv("XDG_SESSION_TYPE", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(platform_info()["sessionType"], "x11");
  setenv("XDG_SESSION_TYPE", "wayland", 1);
  EXPECT_EQ(platform_info()["sessionType"], "wayland");
  EXPECT_TRUE(is_wayland_session());
  // The byte 0xff cannot occur in UTF-8, so the variable is treated as unset and the type falls
  // back to "unknown".
  setenv("XDG_SESSION_TYPE", "way\xff", 1);
  EXPECT_EQ(platform_info()["sessionType"], "unknown");
  // 0xc3 starts a two-byte sequence that never ends. The variable has to count as unset here,
  // because a valid value, even an empty one, would make this a Wayland session.
  setenv("WAYLAND_DISPLAY", "\xc3", 1);
  EXPECT_FALSE(is_wayland_session());
  // The environment is shared by the whole process, so both variables are removed before other
  // tests run.
  unsetenv("XDG_SESSION_TYPE");
  unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
}  // namespace quillane
