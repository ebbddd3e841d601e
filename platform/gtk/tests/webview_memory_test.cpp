#include "platform/gtk/webview_memory.h"

#include <gtest/gtest.h>

#include <map>

namespace quillane {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

Variables decided(const std::map<std::string, std::string>& present) {
  return webview_environment([&](const std::string& name) -> std::optional<std::string> {
    auto found = present.find(name);
    if (found == present.end()) return std::nullopt;
    return found->second;
  });
}

TEST(WebviewEnvironment, SetsWhatTheUserLeftUnsetAndKeepsTheUsersValues) {
  const Variables all = {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"GDK_GL", "disable"}};
  struct Case {
    const char* what;
    std::map<std::string, std::string> present;
    Variables expected;
  };
  const Case cases[] = {
      {"nothing set", {}, all},
      {"the user turned the GPU buffer path back on", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, {{"GDK_GL", "disable"}}},
      {"the user's GL choice for GTK", {{"GDK_GL", "always"}}, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
      {"an empty value is the user's too", {{"GDK_GL", ""}}, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}},
      {"both the user's", {{"GDK_GL", "always"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(decided(c.present), c.expected) << c.what;
}

}  // namespace
}  // namespace quillane
