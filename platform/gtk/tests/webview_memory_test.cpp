/*
 * Checks how the environment for the webview's processes is decided, without changing the real
 * one. The functions that read variables take a lookup, so each row supplies its own map; the
 * search for the EGL vendor library runs on real files in a temporary folder. Two rules run
 * through the tables: a variable the user has set, even to nothing, is left alone, and the vendor
 * library is preloaded only where neither GTK nor WebKit would draw with GL.
 */
#include "platform/gtk/webview_memory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace quillane {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// The closure holds its own copy of the map, so it may outlive the argument. A missing name gives
// nullopt and an empty value an empty string, the difference that the "empty is the user's too"
// rows rest on.
EnvironmentLookup lookup_in(const std::map<std::string, std::string>& present) {
  return [present](const std::string& name) -> std::optional<std::string> {
    auto found = present.find(name);
    if (found == present.end()) return std::nullopt;
    return found->second;
  };
}

constexpr const char* kFirst = "libvoice.so.1 libc.so.6";

// With the default empty vendor the expected preload is just the libraries named first.
Variables decided(const std::map<std::string, std::string>& present, const std::string& first = kFirst,
                  const std::string& vendor = {}) {
  return webview_environment(lookup_in(present), first, vendor);
}

TEST(WebviewEnvironment, SetsWhatTheUserLeftUnsetAndKeepsTheUsersValues) {
  const std::pair<std::string, std::string> dmabuf{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, gl{"GDK_GL", "disable"},
      preload{"LD_PRELOAD", kFirst};
  struct Case {
    const char* what;
    std::map<std::string, std::string> present;
    Variables expected;
  };
  const Case cases[] = {
      {"nothing set", {}, {dmabuf, gl, preload}},
      {"the user turned the GPU buffer path back on", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, {gl, preload}},
      {"the user's GL choice for GTK", {{"GDK_GL", "always"}}, {dmabuf, preload}},
      {"an empty value is the user's too", {{"GDK_GL", ""}}, {dmabuf, preload}},
      {"both the user's", {{"GDK_GL", "always"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}, {preload}},
      {"the user's own preloaded libraries", {{"LD_PRELOAD", "libmine.so"}}, {dmabuf, gl}},
      {"an empty preload is the user's too", {{"LD_PRELOAD", ""}}, {dmabuf, gl}},
  };
  // The vectors are compared whole, so order counts, and a variable the user has set must be
  // absent from the result, not repeated with the user's value.
  for (const Case& c : cases) EXPECT_EQ(decided(c.present), c.expected) << c.what;
  EXPECT_EQ(decided({}, ""), (Variables{dmabuf, gl})) << "a build that names no libraries first preloads none";
}

TEST(WebviewEnvironment, PreloadsTheEglVendorOnlyWhereNothingDrawsWithGlAndTheUserChoseNoVendor) {
  constexpr const char* kVendor = "/opt/q/lib/libquillane-egl-vendor.so";
  // The vendor goes last, after a space. The dynamic loader splits LD_PRELOAD at spaces and
  // colons, which is why a vendor path holding either is left out while the first libraries stay.
  const std::string with_vendor = std::string(kFirst) + " " + kVendor;
  const std::pair<std::string, std::string> dmabuf{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, gl{"GDK_GL", "disable"};
  struct Case {
    const char* what;
    std::map<std::string, std::string> present;
    std::string first;
    std::string vendor;
    // nullopt means that LD_PRELOAD is not in the result at all.
    std::optional<std::string> preload;
  };
  // An unset variable counts here with the value about to be set: with nothing set, "1" and
  // "disable" are added, so GL is off and the vendor joins the preload. GDK_GL=always keeps GL on,
  // and only the first libraries remain.
  const Case cases[] = {
      {"nothing set: after the libraries named first", {}, kFirst, kVendor, with_vendor},
      {"a build that names no libraries first", {}, "", kVendor, std::string(kVendor)},
      {"no vendor found", {}, kFirst, "", std::string(kFirst)},
      {"the user's own vendor list", {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/etc/mine.json"}}, kFirst, kVendor,
       std::string(kFirst)},
      {"the user's own vendor folders", {{"__EGL_VENDOR_LIBRARY_DIRS", "/etc/mine"}}, kFirst, kVendor,
       std::string(kFirst)},
      {"an empty vendor list is the user's too", {{"__EGL_VENDOR_LIBRARY_FILENAMES", ""}}, kFirst, kVendor,
       std::string(kFirst)},
      {"GTK draws with GL", {{"GDK_GL", "always"}}, kFirst, kVendor, std::string(kFirst)},
      {"the GPU buffer path turned back on", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, kFirst, kVendor,
       std::string(kFirst)},
      {"the user's values that draw without GL", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "yes"}, {"GDK_GL", "disable"}},
       kFirst, kVendor, with_vendor},
      {"the user's own preload: nothing added", {{"LD_PRELOAD", "libmine.so"}}, kFirst, kVendor, std::nullopt},
      {"a path the preload list would split", {}, kFirst, "/opt/my q/libquillane-egl-vendor.so",
       std::string(kFirst)},
      {"a path with a colon", {}, kFirst, "/opt/q:1/libquillane-egl-vendor.so", std::string(kFirst)},
  };
  for (const Case& c : cases) {
    std::optional<std::string> preload;
    for (const auto& [name, value] : decided(c.present, c.first, c.vendor))
      if (name == "LD_PRELOAD") preload = value;
    EXPECT_EQ(preload, c.preload) << c.what;
  }
  EXPECT_EQ(decided({}, "", ""), (Variables{dmabuf, gl})) << "nothing to preload";
}

TEST(WebviewEnvironment, FindsTheEglVendorBesideTheProgramOrInItsInstalledFolder) {
  // The process id keeps test runs side by side out of each other's folder.
  std::string root = testing::TempDir() + "/egl-vendor-" + std::to_string(::getpid());
  std::string program = root + "/bin", installed = root + "/lib/quillane-desktop";
  // The content is a mere "x", even for the JSON description, so the search must go by the files'
  // presence.
  auto make = [](const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
  };
  std::filesystem::create_directories(program);
  EXPECT_EQ(egl_vendor_for(program, "../lib/quillane-desktop"), "") << "none anywhere";
  make(installed + "/libquillane-egl-vendor.so");
  EXPECT_EQ(egl_vendor_for(program, "../lib/quillane-desktop"), "") << "a vendor without its description";
  make(installed + "/quillane-egl-vendor.json");
  // The expected path keeps its "..": the installed folder is joined to the program's folder as
  // text, not normalised.
  EXPECT_EQ(egl_vendor_for(program, "../lib/quillane-desktop"),
            program + "/../lib/quillane-desktop/libquillane-egl-vendor.so");
  EXPECT_EQ(egl_vendor_for(program, ""), "") << "no installed folder known";
  // Files pile up from step to step. The installed pair is still there, so the next answer shows
  // which place wins.
  make(program + "/libquillane-egl-vendor.so");
  make(program + "/quillane-egl-vendor.json");
  EXPECT_EQ(egl_vendor_for(program, "../lib/quillane-desktop"), program + "/libquillane-egl-vendor.so")
      << "the build's own comes first";
  // Without a program folder the answer is empty, though both pairs exist by now.
  EXPECT_EQ(egl_vendor_for("", "../lib/quillane-desktop"), "");
  std::filesystem::remove_all(root);
}

TEST(WebviewEnvironment, GoesWithoutAGlDriverOnlyWhenNothingHereDrawsWithGl) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> present;
    bool without_gl;
  };
  // Both conditions must hold: the buffer path is off and GDK_GL is "disable". Unset counts as GL
  // in use, because this function reads the variables as they are and assumes no defaults.
  const Case cases[] = {
      {"as this process sets them", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"GDK_GL", "disable"}}, true},
      {"any value but 0 turns the GPU buffer path off",
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "yes"}, {"GDK_GL", "disable"}},
       true},
      {"the GPU buffer path turned back on", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}, {"GDK_GL", "disable"}}, false},
      {"GTK allowed its GL", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"GDK_GL", "always"}}, false},
      {"GTK's default", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"GDK_GL", ""}}, false},
      {"nothing set yet", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(draws_without_gl(lookup_in(c.present)), c.without_gl) << c.what;
}

}  // namespace
}  // namespace quillane
