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

TEST(WebviewEnvironment, KeepsTheUsersValuesAndTheRenderDeviceLookupWhenTheGpuPathIsOn) {
  const Variables all = {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                         {"GDK_GL", "disable"},
                         {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128"}};
  struct Case {
    const char* what;
    std::map<std::string, std::string> present;
    Variables expected;
  };
  const Case cases[] = {
      {"nothing set", {}, all},
      {"the user turned the GPU path back on: the engine looks the device up itself",
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
       {{"GDK_GL", "disable"}}},
      {"the user turned the GPU path off too", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}},
       {{"GDK_GL", "disable"}, {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128"}}},
      {"the user's GL choice for GTK", {{"GDK_GL", "always"}},
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128"}}},
      {"the user's render device", {{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD129"}},
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"GDK_GL", "disable"}}},
      {"an empty value is the user's too", {{"GDK_GL", ""}},
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(decided(c.present), c.expected) << c.what;
}

}  // namespace
}  // namespace quillane
