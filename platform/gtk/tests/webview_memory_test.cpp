#include "platform/gtk/webview_memory.h"

#include <gtest/gtest.h>

#include <map>

namespace quillane {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

EnvironmentLookup lookup_in(const std::map<std::string, std::string>& present) {
  return [present](const std::string& name) -> std::optional<std::string> {
    auto found = present.find(name);
    if (found == present.end()) return std::nullopt;
    return found->second;
  };
}

constexpr const char* kFirst = "libvoice.so.1 libc.so.6";

Variables decided(const std::map<std::string, std::string>& present, const std::string& first = kFirst) {
  return webview_environment(lookup_in(present), first);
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
  for (const Case& c : cases) EXPECT_EQ(decided(c.present), c.expected) << c.what;
  EXPECT_EQ(decided({}, ""), (Variables{dmabuf, gl})) << "a build that names no libraries first preloads none";
}

TEST(WebviewEnvironment, GoesWithoutAGlDriverOnlyWhenNothingHereDrawsWithGl) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> present;
    bool without_gl;
  };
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
